// Console output on POSIX systems.
// The buffering that suits a terminal or a file, and the writes straight into it.
#include <unistd.h>

#include <cstdio>

#include "platform/console.h"

namespace zekra {

bool Console::write(const char* data, std::size_t n) {
  // The line end after every line is one byte: putc_unlocked puts it straight into the
  // buffer (standard output is written by one thread at a time: the views of the program
  // form hand it from worker to worker under a lock).
  if (n == 1) return putc_unlocked(data[0], stdout) != EOF || fail();
#ifdef __GLIBC__
  // The lock-free form, where the C library has it.
  return fwrite_unlocked(data, 1, n, stdout) == n || fail();
#else
  return std::fwrite(data, 1, n, stdout) == n || fail();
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

}  // namespace zekra
