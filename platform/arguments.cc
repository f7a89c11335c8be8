// The two forms of the command-line text: the POSIX arguments joined, and the Windows
// command line without its program name. Plain code, built and tested on every system.
#include "platform/arguments.h"

namespace zekra {

std::size_t joined_arguments(int argc, char** argv, char* out, std::size_t cap) {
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

std::size_t text_after_program_name(const char* command_line, char* out, std::size_t cap) {
  const char* p = command_line;
  // The program name ends at the first space or tab outside double quotes; the quotes
  // themselves are part of the name, wherever they stand in it.
  bool quoted = false;
  for (; *p; ++p) {
    if (*p == '"') {
      quoted = !quoted;
    } else if (!quoted && (*p == ' ' || *p == '\t')) {
      break;
    }
  }
  if (*p) ++p;  // the space or tab that ends the name
  while (*p == ' ') ++p;
  std::size_t n = 0;
  for (; *p && n < cap; ++p) out[n++] = *p;
  return n;
}

}  // namespace zekra
