// The report file's buffer, the same on every system: bytes are gathered in large blocks and
// handed to the system-specific flush.
#include "platform/files.h"

#include <cstring>

namespace zekra {

bool ReportFile::write(const char* data, std::size_t n) {
  if (fd_ < 0 || error_ != 0) return false;
  if (n <= sizeof buf_ - len_) {  // the usual case: it fits beside what is buffered
    std::memcpy(buf_ + len_, data, n);
    len_ += n;
    return true;
  }
  while (n > 0) {
    if (len_ == sizeof buf_ && !flush()) return false;
    const std::size_t k = n < sizeof buf_ - len_ ? n : sizeof buf_ - len_;
    std::memcpy(buf_ + len_, data, k);
    len_ += k;
    data += k;
    n -= k;
  }
  return true;
}

}  // namespace zekra
