// The file a view is written to with -o: a file replaced only once the view is complete (the
// report form's way), or a device written straight to.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "io/byte_io.h"

namespace zekra {

class OutputFile;

class ViewFile final : public ByteSink {
 public:
  ViewFile();
  ~ViewFile();
  // Starts the view's file at path; false on failure (see reason).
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
  std::unique_ptr<OutputFile> file_;  // the file being written, when there is one
};

}  // namespace zekra
