// The console: standard output through the C library's buffer, line by line on a
// terminal and in large blocks otherwise. Nothing is ever written to standard error.
#pragma once

#include "io/byte_io.h"

namespace zekra {

class Console final : public ByteSink {
 public:
  bool write(const char* data, std::size_t n) override;
};

// Sets the console's buffering; called once before anything is shown.
void start_console();

// Writes out whatever the console still holds.
void flush_console();

}  // namespace zekra
