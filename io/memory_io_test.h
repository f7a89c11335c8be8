// In-memory byte sources and sinks, so that tests and the fuzz targets drive every stage
// without touching a file or the console.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "io/byte_io.h"

namespace zekra {

// A source over bytes held in memory, handed out in pieces of at most chunk bytes.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, std::size_t chunk = 1 << 16)
      : bytes_(bytes), chunk_(chunk ? chunk : 1) {}
  long read(char* buf, std::size_t cap) override {
    std::size_t n = bytes_.size() - pos_;
    if (n > cap) n = cap;
    if (n > chunk_) n = chunk_;
    for (std::size_t i = 0; i < n; ++i) buf[i] = bytes_[pos_ + i];
    pos_ += n;
    return static_cast<long>(n);
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::size_t chunk_;
};

// A sink that keeps everything written to it; optionally fails after limit bytes.
class MemorySink final : public ByteSink {
 public:
  explicit MemorySink(std::size_t limit = static_cast<std::size_t>(-1)) : limit_(limit) {}
  bool write(const char* data, std::size_t n) override {
    if (failed_ || bytes.size() + n > limit_) {
      failed_ = true;
      return false;
    }
    bytes.append(data, n);
    return true;
  }
  std::string bytes;  // everything written so far

 private:
  std::size_t limit_;
  bool failed_ = false;
};

}  // namespace zekra
