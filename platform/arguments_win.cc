// The command-line text on Windows: the process's command line as the system holds it,
// quotes included, with the program name and the spaces after it removed.
#include <windows.h>

#include "platform/arguments.h"

namespace zekra {

std::size_t command_line_text(int, char**, char* out, std::size_t cap) {
  return text_after_program_name(GetCommandLineA(), out, cap);
}

}  // namespace zekra
