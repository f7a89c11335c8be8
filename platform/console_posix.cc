// Console output on POSIX systems.
// A failed write is remembered; the run then ends and says so on standard error.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/console.h"

namespace zekra {

bool Console::fail() {
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
  return false;
}

bool Console::write(const char* data, std::size_t n) {
  // The line end after every line is one byte: putc_unlocked puts it straight into the
  // buffer (the program has one thread).
  if (n == 1) return putc_unlocked(data[0], stdout) != EOF || fail();
#ifdef __GLIBC__
  // The lock-free form, where the C library has it.
  return fwrite_unlocked(data, 1, n, stdout) == n || fail();
#else
  return std::fwrite(data, 1, n, stdout) == n || fail();
#endif
}

bool Console::flush() {
  return std::fflush(stdout) == 0 || fail();
}

void Console::show_failure() const {
  std::fprintf(stderr, "zekra: write error: %s\n", std::strerror(error_));
}

bool ErrorConsole::write(const char* data, std::size_t n) {
  return std::fwrite(data, 1, n, stderr) == n;
}

void start_console() {
  static char buffer[1 << 18];  // a long run of tree lines in few writes
  if (isatty(STDOUT_FILENO)) {
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  } else {
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  }
}

}  // namespace zekra
