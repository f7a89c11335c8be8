// Console output on POSIX systems.
// The buffering that suits a terminal or a file, and the writes straight into it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

namespace {

// A standard descriptor the caller closed is taken by /dev/null, opened for reading only:
// writes to it fail as they would on the closed one (a bad descriptor), and no file the
// run opens takes its number, which would put console lines or diagnostics into a report
// or a view. The lowest free number is taken, so going up from 0 fills each one closed.
void hold_closed_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = open("/dev/null", O_RDONLY);
    if (held != -1 && held != fd) close(held);
  }
}

}  // namespace

void start_console() {
  static char buffer[1 << 18];  // a long run of tree lines in few writes
  hold_closed_standard_descriptors();
  if (isatty(STDOUT_FILENO)) {
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  } else {
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  }
}

}  // namespace zekra
