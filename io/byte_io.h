// Byte sources and sinks: how the reader gets a source and where reports and the console go.
// The platform's files and console are ones; the analysis and the report take any.
#pragma once

#include <cstddef>
#include <string_view>

namespace zekra {

// Something bytes are read from, in order.
class ByteSource {
 public:
  // Fills up to cap bytes of buf; returns the count, 0 at the end, -1 on a read error.
  virtual long read(char* buf, std::size_t cap) = 0;

 protected:
  ~ByteSource() = default;
};

// Something bytes are written to, in order.
class ByteSink {
 public:
  // Returns false once a write has failed; later writes are dropped.
  virtual bool write(const char* data, std::size_t n) = 0;

 protected:
  ~ByteSink() = default;
};

// Shows text on the console and ends the console line.
inline void show_line(ByteSink& console, std::string_view text) {
  console.write(text.data(), text.size());
  console.write("\n", 1);
}

}  // namespace zekra
