// The command-line text on Windows: the process's command line as the system holds it,
// quotes included, with the program name and the spaces after it removed.
#include <windows.h>

#include "platform/arguments.h"

namespace zekra {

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

std::size_t command_line_text(int, char**, char* out, std::size_t cap) {
  return text_after_program_name(GetCommandLineA(), out, cap);
}

}  // namespace zekra
