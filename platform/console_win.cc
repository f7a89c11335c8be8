// Console output on Windows: standard output in binary mode, each line ended by CR LF, so
// that every other byte, Shift-JIS included, reaches the console or the file unchanged.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>

#include "platform/console.h"

namespace zekra {
namespace {

// Standard output is an interactive device: each line is written out as it ends.
bool g_interactive = false;

bool end_line() {
  if (std::fwrite("\r\n", 1, 2, stdout) != 2) return false;
  return !g_interactive || std::fflush(stdout) == 0;
}

}  // namespace

bool Console::write(const char* data, std::size_t n) {
  bool ok = true;
  while (n > 0) {
    const void* lf = std::memchr(data, '\n', n);
    const std::size_t k = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : n;
    if (k > 0 && std::fwrite(data, 1, k, stdout) != k) ok = false;
    if (!lf) break;
    if (!end_line()) ok = false;
    data += k + 1;
    n -= k + 1;
  }
  return ok || fail();
}

void start_console() {
  static char buffer[1 << 16];
  _setmode(_fileno(stdout), _O_BINARY);
  g_interactive = _isatty(_fileno(stdout)) != 0;
  // The C library takes line buffering for full buffering here; lines of an interactive
  // console are flushed as they end instead.
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

}  // namespace zekra
