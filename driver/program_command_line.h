// The program form's command line: which form a command line is in, its options and
// operands taken in the manner of getopt_long, and the help of both forms.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/program_options.h"
#include "io/byte_io.h"

namespace zekra {

// True when some argument after the command name begins with "-", unless the only argument
// is "--version" (which the report form shows as its banner).
bool is_program_form(int argc, char** argv);

enum class ProgramCommand { kRun, kHelp, kVersion, kError };

// Takes the arguments after the command name. kHelp whenever --help or -h stands among the
// options (even beside errors); kError with the one-line message (without the "zekra: " in
// front) for a bad command line; kRun with options filled otherwise.
ProgramCommand parse_program_command_line(const std::vector<std::string_view>& args,
                                          ProgramOptions& options, std::string& error);

// The full help: both forms, every option of the program form, where the manual is.
void show_program_help(ByteSink& out);

}  // namespace zekra
