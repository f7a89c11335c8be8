// The command-line text on POSIX systems: argv[1] onwards joined by single spaces,
// with the leading spaces of the joined text removed.
#include "platform/arguments.h"

namespace zekra {

std::size_t command_line_text(int argc, char** argv, char* out, std::size_t cap) {
  std::size_t n = 0;
  for (int i = 1; i < argc && n < cap; ++i) {
    if (i > 1 && n > 0) out[n++] = ' ';
    for (const char* p = argv[i]; *p && n < cap; ++p) {
      if (n == 0 && *p == ' ') continue;  // leading spaces of the whole text
      out[n++] = *p;
    }
  }
  return n;
}

}  // namespace zekra
