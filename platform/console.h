// The console: standard output through the C library's buffer, line by line on a
// terminal and in large blocks otherwise. The report form writes one line only to standard
// error: the reason why standard output itself could not be written, or that memory ran out;
// the program form writes its diagnostics there.
#pragma once

#include "io/byte_io.h"

namespace zekra {

class Console final : public ByteSink {
 public:
  // False once standard output could not be written.
  bool write(const char* data, std::size_t n) override;
  // Writes out whatever is still buffered; false when that fails.
  bool flush();
  // True once a write or a flush has failed.
  bool failed() const { return error_ != 0; }
  // Shows "zekra: write error: " and the system's reason for the failure on standard error.
  void show_failure() const;

 private:
  bool fail();
  int error_ = 0;  // the system's error number of the first failure; 0 while there is none
};

// Sets the console's buffering, and keeps a standard descriptor the caller closed from
// being taken by a file the run opens; called once before anything is shown or opened.
void start_console();

// Standard error, unbuffered: the program form's diagnostics, each piece given in one write.
class ErrorConsole final : public ByteSink {
 public:
  bool write(const char* data, std::size_t n) override;
};

}  // namespace zekra
