// The two files of a run: the source, read only, and the report, composed in memory and
// written through a temporary file in its own directory that is renamed into place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "io/byte_io.h"
#include "platform/file_calls.h"
#include "platform/file_id.h"

namespace zekra {

inline constexpr std::size_t kReportBufferSize = 1 << 18;  // a whole usual report in memory

class SourceFile final : public ByteSource {
 public:
  SourceFile() = default;
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  ~SourceFile() { close(); }

  // Opens path read only; status "00", or "35" (not found), "37" (denied), "30" (other,
  // a directory or anything but a regular file among them).
  void open(std::string_view path, char status[2]);
  long read(char* buf, std::size_t cap) override;
  void close();
  bool is_open() const { return fd_ >= 0; }
  // True when path, of which there tells, names this very file (the same path or the same
  // file on disk).
  bool is_same_file(std::string_view path, const FileInfo& there) const;

 private:
  int fd_ = -1;                     // the open file, -1 when none
  std::uint64_t size_at_open_ = 0;  // its size when it was opened
  std::uint64_t read_so_far_ = 0;   // bytes read from it
  bool at_end_ = false;             // a short read reached its size at opening: read no more
  bool has_id_ = false;             // id_ is known
  FileId id_{};                     // which file on disk it is
  char path_[kPathCapacity] = {};   // the path it was opened by, NUL-ended
};

// A report being written. Its bytes stay in memory while they fit; an existing report
// with exactly those bytes (and what a new one would be given) is left in place with a new
// modification time, anything else is replaced by a temporary file renamed onto it.
class ReportFile final : public ByteSink {
 public:
  ReportFile() = default;
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
  ~ReportFile() { abandon(); }

  // Starts a report to be named path, of which there tells what is at it now; false when it
  // cannot be written there. With as_there, a regular file there passes its permissions on.
  bool create(std::string_view path, const FileInfo& there, bool as_there = false);
  // The same, looking at the path first.
  bool create(std::string_view path);
  bool write(const char* data, std::size_t n) override;
  // Puts the complete report in place; false on failure, with no temporary file left.
  bool close();
  // True, with id set, when the last close put a report in place: the file it is.
  bool placed(FileId& id) const;
  // Drops a report that will not be completed; the earlier one stays as it was.
  void abandon();
  bool is_open() const { return open_; }
  // The system's reason for the last failure.
  const char* reason() const;

 private:
  bool make_temp();
  // Hands the buffered bytes to the temporary file, comparing them first while the report
  // there may still be kept.
  bool flush();
  // True when the report there goes on with these n bytes.
  bool matches_kept(const char* data, std::size_t n);
  // Leaves the report there in place, with a new time, when it holds exactly the new bytes.
  bool keep_unchanged();
  void end_kept();
  // Closes and removes the temporary file, if one was made.
  void end_temp();

  bool open_ = false;  // between create and close or abandon
  int error_ = 0;      // the system's code of the first failure, 0 when none
  file_calls::Handle temp_ = file_calls::kNoHandle;  // the temporary file, once made
  file_calls::Handle kept_ = file_calls::kNoHandle;  // the report there, once opened
  bool may_keep_ = false;             // the existing report may still be left as it is
  bool kept_known_ = false;           // kept_file_ tells what the report there is
  file_calls::NewFile new_file_{};    // what a new report is given, asked at the first create
  bool new_file_known_ = false;       // new_file_ has been asked
  file_calls::NewFile made_{};        // what this report is given
  file_calls::KeptFile kept_file_{};  // which file that is, and its size
  file_calls::CheckedDirectory checked_dir_;  // the directory last asked whether it takes files
  std::uint64_t written_ = 0;                 // bytes handed to the temporary file so far
  bool placed_ = false;                       // the last close put a report in place ...
  FileId placed_id_{};                        // ... and this is the file it is
  std::size_t len_ = 0;                       // bytes in buf_
  char path_[kPathCapacity] = {};             // the report's path as the system takes it
  char temp_path_[kPathCapacity] = {};        // the temporary file's path, once made
  char buf_[kReportBufferSize];               // bytes not yet handed to the temporary file
};

// A file that a whole output is written to, where the user names it: a link at the end of
// the path is followed. A regular file there, or none, is replaced as a report is (the
// bytes kept while they do not change), keeping its permissions; a device or FIFO is
// written straight to, as a shell's redirection would; a directory is refused.
class OutputFile final : public ByteSink {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { abandon(); }

  // Starts the output for path; false when it cannot be written there.
  bool create(std::string_view path);
  bool write(const char* data, std::size_t n) override;
  // Completes the output; false on failure, a replaced file then untouched.
  bool commit();
  // Drops an output that will not be completed.
  void abandon();
  // The system's reason for the last failure.
  const char* reason() const;

 private:
  bool flush_direct();

  ReportFile replaced_;                                // a regular file, or none, replaced
  file_calls::Handle direct_ = file_calls::kNoHandle;  // a device or FIFO, written straight to
  int error_ = 0;        // the first failure outside replaced_, 0 when none
  std::size_t len_ = 0;  // bytes in buf_
  char buf_[1 << 16];    // bytes not yet written to direct_
};

// Removes a report's temporary file when the run is ended by a signal (on Windows, by a
// console event such as Ctrl-C), and turns a file-size limit into a write error instead of
// the end of the process.
void install_signal_handlers();

}  // namespace zekra
