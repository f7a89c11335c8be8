// The command-line text: what follows the command name, leading spaces removed.
// On POSIX systems it is the arguments joined by single spaces; on Windows it is the
// process's own command line without the program name.
#pragma once

#include <cstddef>

namespace zekra {

// Copies at most cap bytes of the command-line text into out; returns the count copied.
std::size_t command_line_text(int argc, char** argv, char* out, std::size_t cap);

// The two forms of the text, plain code on every system (arguments.cc); command_line_text is
// the one of this system.

// Copies at most cap bytes of argv[1] onwards, joined by single spaces, with the leading
// spaces of the joined text removed; returns the count copied.
std::size_t joined_arguments(int argc, char** argv, char* out, std::size_t cap);

// Copies at most cap bytes of a whole command line with the program name (quoted or not) and
// the spaces after it removed; returns the count copied.
std::size_t text_after_program_name(const char* command_line, char* out, std::size_t cap);

}  // namespace zekra
