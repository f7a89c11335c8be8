// The console's steps that both systems share: a failure is remembered with its reason and
// shown on standard error at the end; standard error itself is written as it is.
#include "platform/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zekra {

bool Console::fail() {
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
  return false;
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

}  // namespace zekra
