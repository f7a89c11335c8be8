// The command-line text: what follows the command name, leading spaces removed.
// On POSIX systems it is the arguments joined by single spaces.
#pragma once

#include <cstddef>

namespace zekra {

// Copies at most cap bytes of the command-line text into out; returns the count copied.
std::size_t command_line_text(int argc, char** argv, char* out, std::size_t cap);

}  // namespace zekra
