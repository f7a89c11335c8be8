// The file a view is written to with -o: the report form's file, which writes through a
// temporary file beside its target and renames it into place only when it is complete.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "io/byte_io.h"

namespace zekra {

class ReportFile;

class ViewFile final : public ByteSink {
 public:
  ViewFile();
  ~ViewFile();
  // Starts the temporary file for path; false on failure (see reason).
  bool create(std::string_view path);
  bool write(const char* data, std::size_t n) override;
  // Completes the file under its name; false on failure, the earlier file then untouched
  // and the temporary file gone.
  bool commit();
  // Removes the temporary file of a view that will not be completed.
  void abandon();
  // The system's reason for the last failure.
  std::string reason() const;

 private:
  std::unique_ptr<ReportFile> file_;
};

}  // namespace zekra
