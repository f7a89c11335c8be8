// The command-line text on POSIX systems: argv[1] onwards joined by single spaces,
// with the leading spaces of the joined text removed.
#include "platform/arguments.h"

namespace zekra {

std::size_t command_line_text(int argc, char** argv, char* out, std::size_t cap) {
  return joined_arguments(argc, argv, out, cap);
}

}  // namespace zekra
