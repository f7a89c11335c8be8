// A plain, literal model of one source's cycle, from the bytes to the console and the report,
// written without the program's shortcuts, for the fuzz target to compare the program with.
#pragma once

#include <string>
#include <string_view>

namespace zekra_reference {

struct Options {
  std::string hide[5];      // the hide-list entries, 50 bytes each
  bool tag_jump;            // option /T
  std::string source_name;  // the found name, 32 bytes
};

struct Result {
  std::string console;  // every console line of the cycle, each ended by "\n"
  std::string report;   // the report file's bytes
};

Result run_reference(std::string_view source, const Options& options);

}  // namespace zekra_reference
