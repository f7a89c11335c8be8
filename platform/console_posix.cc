// Console output on POSIX systems.
// A write error (a closed pipe, a full disk) is not reported: the console has no console.
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/console.h"

namespace zekra {

bool Console::write(const char* data, std::size_t n) {
  // The line end after every line is one byte: putc_unlocked puts it straight into the
  // buffer (the program has one thread).
  if (n == 1) return putc_unlocked(data[0], stdout) != EOF;
#ifdef __GLIBC__
  // Straight into the C library's buffer when it has room, as glibc's own putc_unlocked
  // does; a line-buffered or unbuffered stream never shows room, and goes through fwrite.
  if (stdout->_IO_write_end - stdout->_IO_write_ptr >= static_cast<std::ptrdiff_t>(n)) {
    std::memcpy(stdout->_IO_write_ptr, data, n);
    stdout->_IO_write_ptr += n;
    return true;
  }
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

}  // namespace zekra
