// The console: standard output through the C library's buffer, line by line on a
// terminal and in large blocks otherwise; and standard error for the program form's messages.
#pragma once

#include <string>

#include "platform/byte_io.h"

namespace zekra {

class Console final : public ByteSink {
 public:
  bool write(const char* data, std::size_t n) override;
};

// Sets the console's buffering; called once before anything is shown.
void start_console();

// Writes out whatever the console still holds.
void flush_console();

// Writes out whatever the console still holds; false, with the system's reason, when
// standard output failed to take any of what was written to it.
bool finish_console(std::string& reason);

// Standard error, unbuffered: the report form never writes to it.
class ErrorConsole final : public ByteSink {
 public:
  bool write(const char* data, std::size_t n) override;
};

}  // namespace zekra
