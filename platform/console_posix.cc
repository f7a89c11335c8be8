// Console output on POSIX systems.
// The report form does not report a write error (a closed pipe, a full disk); the program
// form asks finish_console at its end.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/console.h"

namespace zekra {

bool Console::write(const char* data, std::size_t n) {
  // The line end after every line is one byte: putc_unlocked puts it straight into the
  // buffer (the program has one thread).
  if (n == 1) return putc_unlocked(data[0], stdout) != EOF;
#ifdef __GLIBC__
  // The lock-free form, where the C library has it.
  return fwrite_unlocked(data, 1, n, stdout) == n;
#else
  return std::fwrite(data, 1, n, stdout) == n;
#endif
}

void start_console() {
  static char buffer[1 << 18];  // a long run of tree lines in few writes
  if (isatty(STDOUT_FILENO)) {
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  } else {
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  }
}

void flush_console() {
  std::fflush(stdout);
}

bool finish_console(std::string& reason) {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  reason = std::strerror(errno ? errno : EIO);
  return false;
}

bool ErrorConsole::write(const char* data, std::size_t n) {
  return std::fwrite(data, 1, n, stderr) == n;
}

}  // namespace zekra
