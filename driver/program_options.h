// The program form's command line: views, options and operands as getopt_long takes them,
// and the entry that runs the program form on them.
#pragma once

#include <string>
#include <vector>

#include "program/part.h"
#include "program/reader.h"
#include "program/views.h"

namespace zekra {

enum class ViewFormat { kText, kDot, kJson };

// Everything a program-form command line sets.
struct ProgramOptions {
  program::ViewRequest request;           // --root, --callers, --depth
  ViewFormat format = ViewFormat::kText;  // --format
  program::TextSettings text;             // --brief, -T, --encoding (and depth, copied)
  program::MarginsSetting margins;        // --margins
  std::vector<std::string> hide;          // --hide names, split at commas
  std::string output;                     // -o FILE, or empty for standard output
  int jobs = 0;                           // -j N, or 0 for the number of processors
  std::vector<std::string> operands;      // files, directories and patterns, in order
};

// Runs the program form on argv; returns the exit status.
int program_main(int argc, char** argv);

}  // namespace zekra
