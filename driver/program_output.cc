// The one place where the program form writes a file: every call to it is here.
// A view goes to standard output, or whole into FILE through a temporary file and a rename.
#include "driver/program_output.h"

#include "platform/files.h"

namespace zekra {

ViewFile::ViewFile() : file_(std::make_unique<OutputFile>()) {}

ViewFile::~ViewFile() {
  abandon();
}

bool ViewFile::create(std::string_view path) {
  return file_->create(path);
}

bool ViewFile::write(const char* data, std::size_t n) {
  return file_->write(data, n);
}

bool ViewFile::commit() {
  return file_->commit();
}

void ViewFile::abandon() {
  file_->abandon();
}

std::string ViewFile::reason() const {
  return file_->reason();
}

}  // namespace zekra
