// The two files of a run: the source, read only, and the report, written through a
// temporary file in its own directory and renamed into place when it is complete.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/byte_io.h"

namespace zekra {

inline constexpr std::size_t kPathCapacity = 4096;         // longest path handed to the system
inline constexpr std::size_t kReportBufferSize = 1 << 18;  // a long report in few writes

class SourceFile final : public ByteSource {
 public:
  // Opens path read only; status "00", or "35" (not found), "37" (denied), "30" (other,
  // a directory or anything but a regular file among them).
  void open(std::string_view path, char status[2]);
  long read(char* buf, std::size_t cap) override;
  void close();
  bool is_open() const { return fd_ >= 0; }
  // True when path names this very file (the same path or the same file on disk).
  bool is_same_file(std::string_view path) const;

 private:
  int fd_ = -1;
  char path_[kPathCapacity] = {};
};

class ReportFile final : public ByteSink {
 public:
  // Creates the temporary file for a report to be named path; false on failure.
  bool create(std::string_view path);
  bool write(const char* data, std::size_t n) override;
  // Writes out, closes and renames onto the report's name; false on failure, with the
  // temporary file removed.
  bool close();
  // Removes the temporary file of a report that will not be completed.
  void abandon();
  bool is_open() const { return fd_ >= 0; }
  // The system's reason for the last failure.
  const char* reason() const;

 private:
  bool flush();
  int fd_ = -1;
  int error_ = 0;
  std::size_t len_ = 0;
  char path_[kPathCapacity] = {};
  char buf_[kReportBufferSize];
};

// Removes a report's temporary file when the run is ended by a signal (on Windows, by a
// console event such as Ctrl-C), and turns a file-size limit into a write error instead of
// the end of the process.
void install_signal_handlers();

}  // namespace zekra
