// Record forming and comment removal for the source reader.
// Bytes are taken one record at a time straight from a block buffer.
#include "analysis/source_reader.h"

#include <bit>
#include <cstring>

namespace zekra {
namespace {

constexpr char kEndOfFile = '\x1A';

bool ends_run(char d) {
  return d == '\n' || d == '\r' || d == '\t' || d == kEndOfFile;
}

// The length of the run of ordinary bytes at the start of p[0..n): bytes up to the first
// line feed, carriage return, tab or end-of-file byte. All four are below 0x20, so eight
// bytes at a time are tested for a byte below 0x20 and passed over when they hold none.
std::size_t ordinary_run(const char* p, std::size_t n) {
  constexpr std::uint64_t kLow = 0x2020202020202020ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  std::size_t k = 0;
  while (k + 8 <= n) {
    std::uint64_t x;
    std::memcpy(&x, p + k, 8);
    const std::uint64_t below = (x - kLow) & ~x & kHigh;
    if (below == 0) {
      k += 8;
      continue;
    }
    if constexpr (std::endian::native == std::endian::little) {
      // The lowest flag is exact (a wrong flag needs a borrow from a true one below it),
      // and on this byte order the lowest flag is the first byte in memory.
      k += static_cast<std::size_t>(std::countr_zero(below)) / 8;
      if (ends_run(p[k])) return k;
      ++k;
    } else {
      for (const std::size_t stop = k + 8; k < stop; ++k)
        if (ends_run(p[k])) return k;
    }
  }
  for (; k < n; ++k)
    if (ends_run(p[k])) return k;
  return n;
}

// The bytes that the pass over keyword-free lines stops at, sixteen at a time: a byte below
// 0x20 (line end, tab, carriage return, end of file, or another control byte) or the first
// byte of a pair "LL" or "OC". The pairs need the byte after the sixteen.
constexpr std::size_t kStep = 16;
using Lanes = unsigned char __attribute__((vector_size(kStep)));
using Words = std::uint64_t __attribute__((vector_size(kStep)));

// The index of the first stop byte of p[0..16), or 16 when there is none.
std::size_t first_stop(const char* p) {
  Lanes x, y;
  std::memcpy(&x, p, kStep);
  std::memcpy(&y, p + 1, kStep);
  const Lanes stop = (x < 0x20) | ((x == 'L') & (y == 'L')) | ((x == 'O') & (y == 'C'));
  const Words w = reinterpret_cast<Words>(stop);  // each stop lane is 0xFF
  for (std::size_t i = 0; i < 2; ++i) {
    if (w[i] == 0) continue;
    const int bits = std::endian::native == std::endian::little ? std::countr_zero(w[i])
                                                                : std::countl_zero(w[i]);
    return i * 8 + static_cast<std::size_t>(bits) / 8;
  }
  return kStep;
}

// Refills the buffer; false when no byte is left.
bool refill(SrcReader& r) {
  if (r.at_end) return false;
  const long n = r.source->read(r.buf, kReadBufferSize);
  if (n <= 0) {  // end of the source, or a read error, which ends it the same way
    r.at_end = true;
    r.len = r.pos = 0;
    return false;
  }
  r.pos = 0;
  r.len = static_cast<std::size_t>(n);
  return true;
}

// Forms the next raw record in src_line; false at the end of the source.
bool next_record(SrcReader& r) {
  char* out = r.src_line.b;
  // The usual line: at most 80 ordinary bytes and its end (LF or CR LF), all in the buffer.
  // It is taken in one step, with the same result as the byte walk below.
  if (r.len - r.pos > kSrcLineWidth + 1) {
    const char* from = r.buf + r.pos;
    const std::size_t k = ordinary_run(from, kSrcLineWidth + 1);
    std::size_t end = 0;       // the bytes of the line end; 0 when the line does not end at k
    if (k <= kSrcLineWidth) {  // then from[k + 1] is still one of the bytes buffered
      if (from[k] == '\n') {
        end = 1;
      } else if (from[k] == '\r' && from[k + 1] == '\n') {
        end = 2;
      }
    }
    if (end != 0) {
      std::memcpy(out, from, kSrcLineWidth);
      std::memset(out + k, ' ', kSrcLineWidth - k);
      r.pos += k + end;
      r.src_line_used = k;
      r.line_start = true;
      return true;
    }
  }
  std::size_t col = 0;   // bytes placed in the record
  bool started = false;  // the record holds something of a line
  for (;;) {
    if (r.pos == r.len && !refill(r)) break;
    const char c = r.buf[r.pos];
    if (c == '\n') {
      ++r.pos;
      std::memset(out + col, ' ', kSrcLineWidth - col);
      r.src_line_used = col;
      r.line_start = true;
      return true;
    }
    if (c == '\r') {
      ++r.pos;
      continue;
    }
    if (c == kEndOfFile) {
      r.at_end = true;
      r.len = r.pos = 0;
      break;
    }
    // A full record with more of the line to come: the rest forms the next record.
    if (col == kSrcLineWidth) {
      r.src_line_used = col;
      r.line_start = false;
      return true;
    }
    started = true;
    if (c == '\t') {
      ++r.pos;
      const std::size_t stop = (col / 8 + 1) * 8;
      std::memset(out + col, ' ', stop - col);
      col = stop;
      continue;
    }
    // Copy a run of ordinary bytes at once.
    std::size_t n = r.len - r.pos;
    if (n > kSrcLineWidth - col) n = kSrcLineWidth - col;
    const char* from = r.buf + r.pos;
    const std::size_t k = ordinary_run(from, n);
    std::memcpy(out + col, from, k);
    col += k;
    r.pos += k;
  }
  if (!started) return false;
  std::memset(out + col, ' ', kSrcLineWidth - col);
  r.src_line_used = col;
  return true;
}

}  // namespace

void start_src_reader(SrcReader& r, ByteSource& source) {
  r.source = &source;
  r.src_line_no = 0;
  r.src_end_sw = '0';
  r.pos = r.len = 0;
  r.at_end = false;
  r.line_start = true;
}

void pass_keyword_free_lines(SrcReader& r) {
  if (!r.line_start) return;
  const char* b = r.buf;
  std::size_t line = r.pos;  // start of the line being passed over
  std::size_t mark = line;   // a position whose column is known ...
  std::size_t mark_col = 0;  // ... and that column, 0-based (tabs move it on)
  std::size_t k = line;
  while (k + kStep + 1 <= r.len) {
    const std::size_t lane = first_stop(b + k);
    if (lane == kStep) {
      k += kStep;
      continue;
    }
    const std::size_t e = k + lane;
    const char c = b[e];
    if (c == 'L' || c == 'O') break;  // a pair: this line goes the full way
    if (c == '\t') {
      const std::size_t col = mark_col + (e - mark);
      if (col >= kSrcLineWidth) break;  // the tab would begin a second record
      mark_col = (col / 8 + 1) * 8;
      mark = k = e + 1;
      continue;
    }
    std::size_t next = 0;  // where the next line begins, when this one ends at e
    if (c == '\n') {
      next = e + 1;
    } else if (c == '\r' && b[e + 1] == '\n') {
      next = e + 2;
    } else if (c == '\r' || c == kEndOfFile) {
      break;  // a carriage return inside the line, or the end of the file
    } else {
      k = e + 1;  // any other control byte is an ordinary byte of the line
      continue;
    }
    if (mark_col + (e - mark) > kSrcLineWidth) break;  // more than one record
    ++r.src_line_no;
    line = mark = k = next;
    mark_col = 0;
  }
  r.pos = line;
}

void remove_comments(Field<kSrcLineWidth>& line) {
  char* c = line.b;  // c[0] is column 1
  std::size_t p = 0;
  while (p <= 67) {  // "/*" starting in columns 1 to 68
    const void* slash = std::memchr(c + p, '/', 68 - p);
    if (!slash) return;
    p = static_cast<std::size_t>(static_cast<const char*>(slash) - c);
    if (c[p + 1] != '*') {
      ++p;
      continue;
    }
    std::size_t q = p + 2;  // "*/" ending by column 72
    while (q + 1 < kSrcScanWidth && !(c[q] == '*' && c[q + 1] == '/')) ++q;
    if (q + 1 < kSrcScanWidth) {
      std::memset(c + p, ' ', q + 2 - p);
      p = q + 2;
    } else {
      ++p;
    }
  }
}

void read_src_record(SrcReader& r) {
  if (!next_record(r)) {
    r.src_end_sw = '1';
    return;
  }
  r.src_line.b[0] = ' ';
  ++r.src_line_no;
}

void read_src_line(SrcReader& r) {
  read_src_record(r);
  if (r.src_end_sw != '1') remove_comments(r.src_line);
}

}  // namespace zekra
