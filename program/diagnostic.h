// A warning or error found while reading or linking: shown on standard error as
// "zekra: PATH:LINE: message", or "zekra: PATH: message" for a whole file.
#pragma once

#include <string>

namespace zekra::program {

struct Diagnostic {
  int source = -1;      // index of the source it is about, or -1 for none (a name of the run)
  int line = 0;         // line in that source, or 0 for the whole file
  std::string message;  // the text after the location, no trailing newline
};

}  // namespace zekra::program
