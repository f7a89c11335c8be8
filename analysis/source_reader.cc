// Record forming and comment removal for the source reader.
// Bytes are taken one record at a time straight from a block buffer.
#include "analysis/source_reader.h"

#include <cstring>

#include "analysis/word_scan.h"

namespace zekra {
namespace {

// The reader's rules, each in one place: the record walk and the pass over keyword-free
// lines both keep to them.

// 0x1A ends the source; bytes of a line before it still form a last record.
constexpr char kEndOfFile = '\x1A';

// A tab at column col (0-based) moves to the next tab stop; stops are every eight columns.
constexpr std::size_t after_tab(std::size_t col) {
  return (col / 8 + 1) * 8;
}

// A line of cols columns fits one record; a byte at column 80 or later begins the next.
constexpr bool fits_record(std::size_t cols) {
  return cols <= kSrcLineWidth;
}

// The bytes of the line end at p: 1 for LF, 2 for CR LF, 0 when none begins there. p[1] is
// looked at only when p[0] is a CR. (A lone CR is dropped where it stands.)
inline std::size_t line_end_at(const char* p) {
  if (p[0] == '\n') return 1;
  return p[0] == '\r' && p[1] == '\n' ? 2 : 0;
}

// The bytes that end a run of ordinary bytes: line feed, carriage return, tab and 0x1A;
// every other byte, control bytes included, is taken as it is.
constexpr bool ends_run(char d) {
  return d == '\n' || d == '\r' || d == '\t' || d == kEndOfFile;
}

// The length of the run of ordinary bytes at the start of p[0..n). All four bytes that end
// a run are below 0x20, so eight bytes at a time are passed over when they hold none.
std::size_t ordinary_run(const char* p, std::size_t n) {
  using namespace words;
  std::size_t k = 0;
  while (k + kWordBytes <= n) {
    const Word below = bytes_below_space(load(p + k));
    if (below == 0) {
      k += kWordBytes;
      continue;
    }
    k += first_flagged(below);
    if (ends_run(p[k])) return k;
    ++k;
  }
  for (; k < n; ++k)
    if (ends_run(p[k])) return k;
  return n;
}

// The bytes that the pass over keyword-free lines stops at, sixteen at a time as two
// words: a byte below 0x20 (line end, tab, carriage return, end of file, or another control
// byte) or the first byte of a pair "LL" or "OC". The pairs need the byte after the sixteen.
constexpr std::size_t kStep = 2 * words::kWordBytes;

// The index of the first stop byte of p[0..16), or 16 when there is none. The flags are
// formed byte by byte in a plain loop of fixed length, which compilers turn into vector
// instructions where the machine has them, and are then read as two words.
std::size_t first_stop(const char* p) {
  using namespace words;
  unsigned char flag[kStep];
  for (std::size_t i = 0; i < kStep; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    const unsigned char d = static_cast<unsigned char>(p[i + 1]);
    flag[i] = (c < 0x20) | ((c == 'L') & (d == 'L')) | ((c == 'O') & (d == 'C'));
  }
  const Word a = load(reinterpret_cast<const char*>(flag));
  const Word b = load(reinterpret_cast<const char*>(flag) + kWordBytes);
  if ((a | b) == 0) return kStep;
  return a != 0 ? first_flagged(a) : kWordBytes + first_flagged(b);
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
    // When the k bytes fit a record, from[k + 1] is still one of the bytes buffered.
    const std::size_t end = fits_record(k) ? line_end_at(from + k) : 0;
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
    if (!fits_record(col + 1)) {
      r.src_line_used = col;
      r.line_start = false;
      return true;
    }
    started = true;
    if (c == '\t') {
      ++r.pos;
      const std::size_t stop = after_tab(col);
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
    if (c == 'L' || c == 'O') break;                // a pair: this line goes the full way
    const std::size_t col = mark_col + (e - mark);  // the column of e
    if (c == '\t') {
      if (!fits_record(col + 1)) break;  // the tab would begin a second record
      mark_col = after_tab(col);
      mark = k = e + 1;
      continue;
    }
    if (!ends_run(c)) {
      k = e + 1;  // any other control byte is an ordinary byte of the line
      continue;
    }
    // A lone CR would be dropped and 0x1A ends the source: the record walk takes those.
    const std::size_t end = line_end_at(b + e);
    if (end == 0 || !fits_record(col)) break;
    ++r.src_line_no;
    line = mark = k = e + end;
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

}  // namespace zekra
