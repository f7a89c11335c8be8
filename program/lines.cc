// Lines and margins: end-of-file mark, PROCESS lines, the automatic fixed/free decision in
// one pass that skips runs of short lines a word at a time, and the lines' text within margins.
#include "program/lines.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "analysis/word_scan.h"
#include "program/names.h"

namespace zekra::program {

namespace {

constexpr int kFixedRight = 72;   // last column read in fixed form
constexpr int kSequenceEnd = 80;  // last column of the sequence numbers

int next_tab_column(int col) {
  return ((col - 1) / 8 + 1) * 8 + 1;
}

bool is_blank(char c) {
  return c == ' ' || (static_cast<unsigned char>(c) < 0x20);
}

// A line of this many bytes or more may be longer than 72 columns; shorter ones only with tabs.
constexpr std::size_t kWindow = kFixedRight + 1;
constexpr std::size_t kNoLineEnd = static_cast<std::size_t>(-1);

// A flag on every line end (LF) of w, and on no other byte.
constexpr words::Word line_end_flags(words::Word w) {
  return words::zero_bytes_exact(w ^ words::splat('\n'));
}

// Where the last line end of the kWindow bytes from p stands, kNoLineEnd for none. The words
// are read from the window's end back, since the last line end is most often near it.
std::size_t last_line_end(const char* p) {
  static_assert(kWindow == 9 * words::kWordBytes + 1);
  // The nine words from the window's end back, written out (a loop over them takes more).
  words::Word flags = 0;
  std::size_t at = kWindow;
  auto word_before = [&] {
    at -= words::kWordBytes;
    flags = line_end_flags(words::load(p + at));
    return flags != 0;
  };
  if (word_before() || word_before() || word_before() || word_before() || word_before() ||
      word_before() || word_before() || word_before() || word_before())
    return at + words::through_last_nonzero(flags) - 1;
  return p[0] == '\n' ? 0 : kNoLineEnd;
}

constexpr std::size_t kBlock = 64;  // bytes a block of the line-end search takes

// Each offset in a block plus one.
constexpr std::array<unsigned char, kBlock> kOffsetsPlusOne = [] {
  std::array<unsigned char, kBlock> a{};
  for (std::size_t i = 0; i < kBlock; ++i) a[i] = static_cast<unsigned char>(i + 1);
  return a;
}();

// Where the first and the last line end of a block stand, plus one.
struct BlockEnds {
  unsigned first;  // 255 when there is none
  unsigned last;   // 0 when there is none
};

// The line ends of the kBlock bytes from p: a loop of fixed length without branches, which
// compilers make vector code of, so that blocks do not wait on each other.
BlockEnds block_line_ends(const char* p) {
  unsigned char first = 255;
  unsigned char last = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    // All ones on a line end, else zero.
    const auto mask = static_cast<unsigned char>(-static_cast<int>(p[i] == '\n'));
    const auto at_or_none = static_cast<unsigned char>(kOffsetsPlusOne[i] | ~mask);
    const auto at_or_zero = static_cast<unsigned char>(kOffsetsPlusOne[i] & mask);
    first = at_or_none < first ? at_or_none : first;
    last = at_or_zero > last ? at_or_zero : last;
  }
  return {first, last};
}

// The number of the line that holds byte at: one more than the line ends before it.
int line_number(std::string_view text, std::size_t at) {
  const char* const p = text.data();
  std::size_t ends = 0;
  std::size_t i = 0;
  for (; i + words::kWordBytes <= at; i += words::kWordBytes) {
    // A byte of 1 for each line end, summed into the top byte (at most 8).
    ends += (((line_end_flags(words::load(p + i)) >> 7) * words::kOnes) >> 56);
  }
  for (; i < at; ++i) ends += p[i] == '\n' ? 1 : 0;
  return static_cast<int>(ends) + 1;
}

// Where the next tab from p (before e) is, or e.
const char* next_tab(const char* p, const char* e) {
  const void* tab = p < e ? std::memchr(p, '\t', static_cast<std::size_t>(e - p)) : nullptr;
  return tab ? static_cast<const char*>(tab) : e;
}

// next_tab for a tab most likely among the next eight bytes, as in a run of tabs.
const char* nearby_tab(const char* p, const char* e) {
  if (e - p >= static_cast<std::ptrdiff_t>(words::kWordBytes)) {
    const words::Word flags = words::bytes_equal(words::load(p), '\t');
    if (flags != 0) return p + words::first_flagged(flags);
    p += words::kWordBytes;
  }
  return next_tab(p, e);
}

// The columns a line with tabs takes, trailing spaces not counted, and the characters of its
// sequence columns (73 to 80) with tabs and missing ones as spaces; from tab to tab, since
// the bytes between two tabs are a column each. first_tab is where its first tab is.
int width_with_tabs(std::string_view line, std::size_t first_tab, char (&sequence)[8]) {
  std::memset(sequence, ' ', sizeof sequence);
  std::size_t n = line.size();
  while (n > 0 && line[n - 1] == ' ') --n;
  const char* p = line.data();
  const char* const e = p + n;
  const char* stop = p + first_tab;
  int col = 1;
  while (true) {
    const int run = static_cast<int>(stop - p);
    // Columns col .. col + run - 1; those from 73 to 80 are kept.
    const int from = std::max(col, kFixedRight + 1);
    const int to = std::min(col + run - 1, kSequenceEnd);
    for (int c = from; c <= to; ++c) sequence[c - kFixedRight - 1] = p[c - col];
    col += run;
    if (stop == e) break;
    col = next_tab_column(col);
    p = stop + 1;
    stop = nearby_tab(p, e);
  }
  return col - 1;
}

// How many of the n bytes from p are left without the spaces they end with: a word at a
// time, since lines in fixed form are padded to their right margin.
std::size_t without_trailing_spaces(const char* p, std::size_t n) {
  const words::Word spaces = words::splat(' ');
  while (n >= words::kWordBytes) {
    const words::Word others =
        ~words::zero_bytes_exact(words::load(p + n - words::kWordBytes) ^ spaces) & words::kHigh;
    if (others != 0) return n - words::kWordBytes + words::through_last_nonzero(others);
    n -= words::kWordBytes;
  }
  while (n > 0 && p[n - 1] == ' ') --n;
  return n;
}

// Where the last byte other than a space of the kBlock bytes from p stands, plus one; 0 for
// none. Of fixed length, as block_line_ends.
unsigned block_last_non_space(const char* p) {
  unsigned char last = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    const auto mask = static_cast<unsigned char>(-static_cast<int>(p[i] != ' '));
    const auto at_or_zero = static_cast<unsigned char>(kOffsetsPlusOne[i] & mask);
    last = at_or_zero > last ? at_or_zero : last;
  }
  return last;
}

// without_trailing_spaces for n bytes from p within the text that begins at base: a block
// ending where the bytes end at a time, while the text holds a block before that end (bytes
// before p only ever tell that the spaces reach p).
std::size_t trimmed_in_text(const char* base, const char* p, std::size_t n) {
  for (const char* e = p + n; e > p; e -= kBlock) {
    if (e - base < static_cast<std::ptrdiff_t>(kBlock))
      return without_trailing_spaces(p, static_cast<std::size_t>(e - p));
    const unsigned last = block_last_non_space(e - kBlock);
    if (last != 0) {
      const char* const stop = e - kBlock + last;
      return stop > p ? static_cast<std::size_t>(stop - p) : 0;
    }
  }
  return 0;
}

// Moves n bytes, a constant, from from to to, all read before any is written, so that the
// two may overlap; unlike a call of memmove it is inlined.
template <std::size_t n>
void move_bytes(char* to, const char* from) {
  char bytes[n];
  std::memcpy(bytes, from, n);
  std::memcpy(to, bytes, n);
}

// How many tabs the n bytes from p begin with, the first eight of them from one word.
std::size_t leading_tabs(const char* p, std::size_t n) {
  std::size_t k = 0;
  if (n >= words::kWordBytes) {
    const words::Word others =
        ~words::zero_bytes_exact(words::load(p) ^ words::splat('\t')) & words::kHigh;
    if (others != 0) return words::first_flagged(others);
    k = words::kWordBytes;
  }
  while (k < n && p[k] == '\t') ++k;
  return k;
}

// What the eight sequence columns of a long line hold.
struct SequenceColumns {
  bool fit;    // only digits, letters A-Z and spaces
  bool digit;  // a digit among them
};

// The eight columns' bytes as a word.
SequenceColumns sequence_columns(words::Word w) {
  const words::Word v = w & ~words::kHigh;
  // Bytes of 0x80 and above are none of these.
  const words::Word low = ~w & words::kHigh;
  const words::Word digits = words::within(v, '0', '9') & low;
  const words::Word space = words::zero_bytes_exact(w ^ words::splat(' '));
  const words::Word fitting = digits | (words::within(v, 'A', 'Z') & low) | space;
  return {fitting == words::kHigh, digits != 0};
}

// At least as many tabs as the n bytes from p hold, and no more than they hold when they
// hold none (a byte 0x08 right after a tab may count as one); when at least 8 bytes before
// p + n may be read, the last few are taken in one word ending there.
std::size_t tab_count(const char* p, std::size_t n, bool word_before_end) {
  // A byte of 1 for each tab, the words' bytes summed apart; no byte passes 255 before the
  // sums are added up.
  auto ones = [](words::Word w) { return words::bytes_equal(w, '\t') >> 7; };
  auto total = [](words::Word sums) {
    words::Word t = (sums & 0x00FF00FF00FF00FFull) + ((sums >> 8) & 0x00FF00FF00FF00FFull);
    return static_cast<std::size_t>((t * 0x0001000100010001ull) >> 48);
  };
  std::size_t tabs = 0;
  std::size_t i = 0;
  while (i + words::kWordBytes <= n) {
    words::Word sums = 0;
    const std::size_t stop = std::min(n - words::kWordBytes, i + 250 * words::kWordBytes);
    for (; i <= stop; i += words::kWordBytes) sums += ones(words::load(p + i));
    tabs += total(sums);
  }
  const std::size_t rest = n - i;
  if (rest == 0) return tabs;
  if (word_before_end) {
    // The word's first 8 - rest bytes were counted already.
    const words::Word w = words::load(p + n - words::kWordBytes);
    const unsigned counted = 8 * static_cast<unsigned>(words::kWordBytes - rest);
    return tabs +
           total(ones(std::endian::native == std::endian::little ? w >> counted : w << counted));
  }
  for (; i < n; ++i) tabs += p[i] == '\t' ? 1 : 0;
  return tabs;
}

// True when the line is a PROCESS line: *PROCESS or %PROCESS beginning in column 1 or 2.
bool is_process_line(std::string_view line) {
  for (std::size_t at = 0; at < 2 && at < line.size(); ++at) {
    if (line[at] != '*' && line[at] != '%') continue;
    std::string_view rest = line.substr(at + 1);
    if (rest.size() < 7) return false;
    if (fold(rest.substr(0, 7)) != "PROCESS") continue;
    if (rest.size() > 7) {
      const char c = fold_byte(rest[7]);
      if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#' ||
          c == '@')
        continue;
    }
    return true;
  }
  return false;
}

// Whether the line holds nothing but blanks and comments. in_comment tells whether a comment
// is open where the line begins, and is left telling whether one is open where it ends.
bool only_comments(std::string_view line, bool& in_comment) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (in_comment) {
      const std::size_t close = line.find("*/", i);
      if (close == std::string_view::npos) return true;
      in_comment = false;
      i = close + 2;
    } else if (is_blank(line[i])) {
      ++i;
    } else if (line.compare(i, 2, "/*") == 0) {
      in_comment = true;
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

// A comment or string open at the end of a PROCESS line's text (both false for none).
struct LeftOpen {
  bool comment = false;  // a comment
  char quote = 0;        // a string of this quote
  bool ended = false;    // past the ';' that ends the options: a quote there is a note's
};

// What is left open at the end of text, when open was open where it begins. With options,
// the text up to the ';' that ends the options is appended there, every byte of a comment or
// string as a space, so that a note or a string cannot give margins.
LeftOpen left_open(std::string_view text, LeftOpen open, std::string* options = nullptr) {
  const auto keep = [&](std::size_t from, std::size_t to, bool as_is) {
    if (options == nullptr || open.ended) return;
    if (as_is)
      options->append(text.substr(from, to - from));
    else
      options->append(to - from, ' ');
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (open.comment) {
      const std::size_t close = text.find("*/", i);
      const std::size_t end = close == std::string_view::npos ? text.size() : close + 2;
      keep(i, end, false);
      if (close == std::string_view::npos) return open;
      open.comment = false;
      i = end;
    } else if (open.quote != 0) {
      const std::size_t q = text.find(open.quote, i);
      const bool doubled =
          q != std::string_view::npos && q + 1 < text.size() && text[q + 1] == open.quote;
      const std::size_t end = q == std::string_view::npos ? text.size() : q + (doubled ? 2 : 1);
      keep(i, end, false);
      if (q == std::string_view::npos) return open;
      i = end;
      if (!doubled) open.quote = 0;
    } else if (text.compare(i, 2, "/*") == 0) {
      keep(i, i + 2, false);
      open.comment = true;
      i += 2;
    } else {
      if (text[i] == ';') open.ended = true;
      const bool quote = !open.ended && (text[i] == '\'' || text[i] == '"');
      keep(i, i + 1, !quote);
      if (quote) open.quote = text[i];
      ++i;
    }
  }
  return open;
}

// Reads a number at text[at...]; false when there is none or it is too large.
bool read_number(std::string_view text, std::size_t& at, int& value) {
  while (at < text.size() && text[at] == ' ') ++at;
  if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
  long v = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    v = v * 10 + (text[at] - '0');
    if (v > 1000000) return false;
    ++at;
  }
  while (at < text.size() && text[at] == ' ') ++at;
  value = static_cast<int>(v);
  return true;
}

// MARGINS(L,R) or MAR(L,R) (a third value, the carriage-control column, allowed) in the
// options of a PROCESS line.
bool process_margins(std::string_view line, Margins& out) {
  const std::string folded = fold(line);
  for (std::size_t at = 0; at < folded.size(); ++at) {
    const char c = folded[at];
    const bool starts =
        (c == 'M') &&
        (at == 0 || !((folded[at - 1] >= 'A' && folded[at - 1] <= 'Z') ||
                      (folded[at - 1] >= '0' && folded[at - 1] <= '9') || folded[at - 1] == '_'));
    if (!starts) continue;
    std::size_t p = at;
    if (folded.compare(p, 7, "MARGINS") == 0)
      p += 7;
    else if (folded.compare(p, 3, "MAR") == 0)
      p += 3;
    else
      continue;
    while (p < folded.size() && folded[p] == ' ') ++p;
    if (p >= folded.size() || folded[p] != '(') continue;
    ++p;
    int left = 0;
    int right = 0;
    if (!read_number(folded, p, left) || p >= folded.size() || folded[p] != ',') continue;
    ++p;
    if (!read_number(folded, p, right)) continue;
    if (p < folded.size() && folded[p] == ',') {
      ++p;
      int cc = 0;
      if (!read_number(folded, p, cc)) continue;
    }
    if (p >= folded.size() || folded[p] != ')') continue;
    if (left < 1 || (right != 0 && right < left)) continue;
    out = {left, right};
    return true;
  }
  return false;
}

}  // namespace

std::string_view cut_end_mark(std::string_view bytes) {
  std::size_t n = bytes.size();
  std::size_t mark = std::string_view::npos;
  while (n > 0) {
    const char c = bytes[n - 1];
    if (c == '\x1A')
      mark = n - 1;
    else if (c != '\r' && c != '\n')
      break;
    --n;
  }
  return mark == std::string_view::npos ? bytes : bytes.substr(0, mark);
}

std::string_view within_after_tabs(std::string_view line, std::size_t k, Margins m) {
  const std::size_t size = line.size();
  const auto left = static_cast<std::size_t>(m.left > 1 ? m.left : 1);
  // The first tab from the left margin on, else the first byte after the tabs there.
  std::size_t begin = (left - 1 + 7) / 8;
  if (begin >= k) begin = k + (left > 8 * k + 1 ? left - (8 * k + 1) : 0);
  std::size_t end = size;
  if (m.right != 0) {
    // The first tab past the right margin, else the first byte after the tabs there.
    const auto right = static_cast<std::size_t>(m.right);
    end = (right - 1) / 8 + 1;
    if (end >= k) end = k + (right > 8 * k ? right - 8 * k : 0);
    if (end > size) end = size;
  }
  if (begin >= end) return {};
  return line.substr(begin, end - begin);
}

std::string_view text_within(std::string_view line, Margins m) {
  const std::size_t limit = m.right == 0 ? line.size() : static_cast<std::size_t>(m.right);
  const char* const data = line.data();
  const std::size_t size = line.size();
  const std::size_t read = limit < size ? limit : size;
  const void* const first_tab = std::memchr(data, '\t', read);
  if (first_tab == nullptr) return untabbed_text_within(line, m);
  if (first_tab == data) {
    // Most lines with tabs begin with them and hold no other before the right margin.
    const std::size_t k = leading_tabs(data, size);
    if (k >= read || std::memchr(data + k, '\t', read - k) == nullptr)
      return within_after_tabs(line, k, m);
  }
  // The tab that ends the run from i (the end of the line for none).
  const char* tab = static_cast<const char*>(first_tab);
  // From tab to tab: begin is the first byte in a column from the left margin on, end the
  // first byte in a column past the right one.
  std::size_t begin = size;
  std::size_t end = size;
  int col = 1;
  for (std::size_t i = 0; i < size;) {
    const auto run = static_cast<std::size_t>(tab - (data + i));
    // Bytes i .. i + run - 1, in columns col .. col + run - 1.
    std::size_t past = run;
    if (m.right != 0 && col + static_cast<std::int64_t>(run) - 1 > m.right)
      past = m.right >= col ? static_cast<std::size_t>(m.right - col + 1) : 0;
    const std::size_t first = m.left > col ? static_cast<std::size_t>(m.left - col) : 0;
    if (begin == size && first < past) begin = i + first;
    if (past < run) {
      end = i + past;
      break;
    }
    col += static_cast<int>(run);
    i += run;
    if (i == size) break;
    // The tab at i.
    if (m.right != 0 && col > m.right) {
      end = i;
      break;
    }
    if (col >= m.left && begin == size) begin = i;
    col = next_tab_column(col);
    ++i;
    tab = next_tab(data + i, data + size);
  }
  if (begin >= end) return {};
  return line.substr(begin, end - begin);
}

std::size_t lines_within_margins(std::string_view text, Margins m, char* out) {
  const char* const base = text.data();
  const char* const text_end = base + text.size();
  const std::size_t size = text.size();
  std::size_t written = 0;
  const bool in_place = out == base;
  // The first tab from the line looked at on (size for none).
  std::size_t tab = static_cast<std::size_t>(next_tab(base, text_end) - base);
  for (std::size_t at = 0; at < size;) {
    const void* lf = std::memchr(base + at, '\n', size - at);
    const std::size_t end =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) : size;
    std::size_t len = end - at;
    if (lf && len > 0 && base[end - 1] == '\r') --len;
    const std::string_view line(base + at, len);
    std::string_view kept;
    if (tab >= at + len) {
      kept = untabbed_text_within(line, m);
    } else if (tab == at) {
      // Tabs it begins with: the next tab after them tells whether it holds others, and is
      // where the next line's tabs are looked for from.
      const std::size_t k = leading_tabs(base + at, len);
      tab = static_cast<std::size_t>(next_tab(base + at + k, text_end) - base);
      kept = tab >= at + len ? within_after_tabs(line, k, m) : text_within(line, m);
    } else {
      kept = text_within(line, m);
    }
    if (tab < end) tab = static_cast<std::size_t>(next_tab(base + end, text_end) - base);
    const char* const from = kept.data();
    const std::size_t n = trimmed_in_text(base, from, kept.size());
    // Moves may write past the text kept up to here: within the 16 bytes more out has, or,
    // over the text itself, up to the next line, which is still to be read. The bytes of a
    // move are all read before it writes, and out + written never passes from, so a move
    // over the text reads nothing it wrote.
    const std::size_t limit = in_place ? std::min(end + 1, size) : size + 16;
    if (n == 0) {
      // Nothing kept (the line may give no bytes to point at).
    } else if (n <= kBlock && text_end - from >= static_cast<std::ptrdiff_t>(kBlock) &&
               written + kBlock <= limit) {
      // Most lines in a move of one fixed length.
      move_bytes<kBlock>(out + written, from);
    } else if (text_end - (from + n) >= 16 && written + ((n + 15) & ~std::size_t{15}) <= limit) {
      // 16 bytes a move, of a fixed length; the last may write up to 15 bytes past the line.
      for (std::size_t i = 0; i < n; i += 16) move_bytes<16>(out + written + i, from + i);
    } else {
      std::memmove(out + written, from, n);
    }
    written += n;
    if (lf) out[written++] = '\n';
    at = end + 1;
  }
  return written;
}

MarginsChoice choose_margins(std::string_view text, const MarginsSetting& setting,
                             std::vector<Diagnostic>& diagnostics) {
  MarginsChoice choice;
  // PROCESS lines before the first statement (blank lines and comments between them allowed,
  // but not around them) are passed over in every form, with what stands before them. A
  // comment that one of them opens runs on into the text after them; a string runs on over
  // the lines after it, which belong to the PROCESS line up to the one where it ends.
  bool process_given = false;
  Margins process{};
  {
    std::size_t at = 0;
    int line_no = 0;
    bool in_comment = false;
    while (at < text.size()) {
      const Line line = line_at(text, at);
      ++line_no;
      at = line.next;
      if (in_comment || !is_process_line(line.bytes)) {
        if (!only_comments(line.bytes, in_comment)) break;
        continue;
      }
      std::string options;
      LeftOpen open = left_open(line.bytes, {}, &options);
      if (!process_given && process_margins(options, process)) process_given = true;
      choice.skip = line.next;
      choice.skip_lines = line_no;
      choice.open_line = 0;
      if (open.quote != 0) {
        std::size_t ends = at;
        int ends_line = line_no;
        while (open.quote != 0 && ends < text.size()) {
          const Line more = line_at(text, ends);
          ++ends_line;
          ends = more.next;
          open = left_open(more.bytes, open);
        }
        if (open.quote != 0) {  // it never ends: the text after the PROCESS line is in it
          choice.open_line = line_no;
          choice.open_quote = open.quote;
          break;
        }
        choice.skip = at = ends;
        choice.skip_lines = line_no = ends_line;
      }
      in_comment = open.comment;
      if (in_comment) {
        choice.open_line = line_no;
        choice.open_quote = 0;
      }
    }
  }
  if (!setting.automatic) {
    choice.margins = setting.margins;
    return choice;
  }
  if (process_given) {
    choice.margins = process;
    return choice;
  }

  // One pass over the lines gathers what the fixed and the carriage-control tests need.
  int long_lines = 0;
  int misfits = 0;
  bool sequence_digit = false;
  // Where the first line that does not fit and the first line with text in column 1 begin,
  // plus one (0 for none): their numbers are counted only when they are warned about.
  std::size_t first_misfit = 0;
  std::size_t first_bad_column1 = 0;
  bool carriage_control_only = true;
  bool carriage_control_seen = false;
  const bool tabs = std::memchr(text.data(), '\t', text.size()) != nullptr;
  // at: where the line begins, plus one; tab_at: where its first tab is, npos for none.
  // lead: for a line whose tabs are all in the blanks it begins with, where those end and
  // the columns they take; npos otherwise.
  auto look_at = [&](std::string_view b, std::size_t at, std::size_t tab_at, std::size_t lead,
                     std::size_t lead_columns) {
    if (!b.empty() && b.back() == '\r') b.remove_suffix(1);
    if (tab_at != std::string_view::npos) {
      // The blanks a line ends with take no columns, tabs among them as spaces; a line whose
      // tabs all stand there is measured as one without tabs.
      while (!b.empty() && (b.back() == ' ' || b.back() == '\t')) b.remove_suffix(1);
      if (tab_at >= b.size()) tab_at = std::string_view::npos;
    }
    const bool has_tab = tab_at != std::string_view::npos;
    // Column 1 of the lines the PROCESS lines pass over (with the comments before them and
    // the lines a string of theirs runs on over) is never read: it tells nothing.
    if (!b.empty() && !is_blank(b[0]) && at > choice.skip) {
      const char c = b[0];
      const bool column1_ok = c == '0' || c == '1' || c == '-' || c == '+' || c == '*' || c == '%';
      if (!column1_ok && first_bad_column1 == 0) first_bad_column1 = at;
      if (carriage_control_only) {
        // The space after it may be gone with the blanks a line ends with.
        if ((c == '0' || c == '1' || c == '-' || c == '+') &&
            (b.size() == 1 || b[1] == ' ' || b[1] == '\t')) {
          carriage_control_seen = true;
        } else if (!((c == '*' || c == '%') && is_process_line(b))) {
          carriage_control_only = false;
        }
      }
    }
    // A line of at most 9 bytes cannot pass column 72, even with tabs.
    if (b.size() <= static_cast<std::size_t>(kFixedRight) && (!has_tab || b.size() <= 9)) return;
    char sequence[8];
    int width = 0;
    words::Word columns = 0;  // the bytes of columns 73 to 80, when width is at most 80
    const std::size_t trimmed = has_tab ? without_trailing_spaces(b.data(), b.size()) : 0;
    if (has_tab && lead != std::string_view::npos && trimmed > lead) {
      // Past the blanks a byte is a column: column c + 1 is byte lead + c - lead_columns.
      width = static_cast<int>(lead_columns + (trimmed - lead));
      const std::size_t first = kFixedRight;  // the first sequence column, from 0
      if (first >= lead_columns && lead + (first - lead_columns) + 8 <= b.size()) {
        columns = words::load(b.data() + lead + (first - lead_columns));
      } else {
        for (std::size_t c = 0; c < sizeof sequence; ++c) {
          const std::size_t column = first + c;
          const std::size_t byte = lead + (column - lead_columns);
          sequence[c] = column >= lead_columns && byte < b.size() ? b[byte] : ' ';
        }
        columns = words::load(sequence);
      }
    } else if (has_tab) {
      width = width_with_tabs(b, tab_at, sequence);
      columns = words::load(sequence);
    } else {
      // A byte is a column.
      std::size_t trimmed = b.size();
      while (trimmed > 0 && b[trimmed - 1] == ' ') --trimmed;
      width = static_cast<int>(trimmed);
      if (b.size() >= static_cast<std::size_t>(kSequenceEnd)) {
        columns = words::load(b.data() + kFixedRight);
      } else if (width > kFixedRight) {
        // Missing columns are spaces.
        std::memset(sequence, ' ', sizeof sequence);
        for (std::size_t c = kFixedRight; c < b.size(); ++c) sequence[c - kFixedRight] = b[c];
        columns = words::load(sequence);
      }
    }
    if (width <= kFixedRight) return;
    ++long_lines;
    bool fits = false;
    bool digit = false;
    if (width <= kSequenceEnd) {
      const SequenceColumns c = sequence_columns(columns);
      fits = c.fit;
      digit = c.digit;
    }
    if (fits) {
      sequence_digit |= digit;
    } else {
      ++misfits;
      if (first_misfit == 0) first_misfit = at;
    }
  };
  {
    const char* const base = text.data();
    const std::size_t size = text.size();
    // No tab lies from the line looked at up to tab; there is one at tab, or tab is size,
    // or tab is just past a line with tabs.
    std::size_t tab = tabs ? static_cast<std::size_t>(next_tab(base, base + size) - base) : size;
    // The last line looked at was long: the next one most likely is too.
    bool long_before = false;
    // Once column 1 has nothing more to tell and the last line was not long, only long
    // lines and lines with tabs are looked at: a window of kWindow bytes without a tab whose
    // last line end is known holds nothing else up to that line end.
    bool may_pass = false;
    // Column 1 has nothing more to tell: it holds text, and no carriage control.
    bool column1_known = false;
    for (std::size_t line_begin = 0; line_begin < size;) {
      std::size_t from = line_begin;
      // Where the line's end is when the blocks found it.
      std::size_t known_end = kNoLineEnd;
      if (may_pass) {
        // Windows that end before the next tab (and the text's end) may be passed over.
        const std::size_t windows_end = std::min(tab, size);
        bool long_line = false;
        // First blocks of kBlock bytes, each on its own; no line end lies from line_begin to
        // block. A line of kBlock bytes or fewer is seen whole in two blocks, and a longer one
        // ends in a block after one without a line end, or is still open.
        for (std::size_t block = line_begin; block + kBlock <= windows_end; block += kBlock) {
          const BlockEnds ends = block_line_ends(base + block);
          if (ends.last == 0) continue;
          if (block + ends.first - 1 - line_begin > static_cast<std::size_t>(kFixedRight)) {
            // Long: its line end is known.
            known_end = block + ends.first - 1;
            break;
          }
          line_begin = block + ends.last;
        }
        while (known_end == kNoLineEnd && line_begin + kWindow <= windows_end) {
          const std::size_t last = last_line_end(base + line_begin);
          if (last == kNoLineEnd) {
            long_line = true;
            break;
          }
          line_begin += last + 1;
        }
        from = long_line ? line_begin + kWindow : line_begin;
        if (line_begin >= size) break;
      }
      std::size_t end = known_end;
      if (end == kNoLineEnd) {
        const void* lf = std::memchr(base + from, '\n', size - from);
        end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) : size;
      }
      const std::size_t len = end - line_begin;
      long_before = len > static_cast<std::size_t>(kFixedRight);
      bool wide = long_before;
      // The line's tabs are from tab on, if it holds any.
      const std::size_t tabs_from = tab;
      std::size_t lead = std::string_view::npos;
      std::size_t lead_columns = 0;
      if (tab < end) {
        // Most tabs are in the blanks a line begins with, whose columns are counted here
        // (from 0); one after them takes at most 7 columns more than a byte.
        std::size_t i = line_begin;
        std::size_t col = 0;
        if (size - line_begin >= words::kWordBytes) {
          // The tabs it begins with, from one word: eight columns each.
          const words::Word w = words::load(base + line_begin);
          const words::Word others =
              ~words::zero_bytes_exact(w ^ words::splat('\t')) & words::kHigh;
          const std::size_t k = others != 0 ? words::first_flagged(others) : words::kWordBytes;
          i += k;
          col = 8 * k;
        }
        for (; i < end; ++i) {
          if (base[i] == ' ')
            ++col;
          else if (base[i] == '\t')
            col = (col | 7) + 1;
          else
            break;
        }
        tab = static_cast<std::size_t>(next_tab(base + i, base + size) - base);
        std::size_t width = col + (end - i);
        lead = i - line_begin;
        lead_columns = col;
        if (tab < end) {
          lead = std::string_view::npos;
          width += 7 * tab_count(base + tab, end - tab, end >= words::kWordBytes);
          // Where the next tab is is left to be found once a line without one comes.
          tab = end + 1;
        }
        wide |= width > static_cast<std::size_t>(kFixedRight);
      }
      if (wide || !(column1_known || len == 0 || base[line_begin] == ' ')) {
        const std::size_t first_tab =
            tabs_from < end
                ? static_cast<std::size_t>(next_tab(base + tabs_from, base + end) - base)
                : end;
        const std::size_t tab_at =
            first_tab < end ? first_tab - line_begin : std::string_view::npos;
        const int misfits_before = misfits;
        look_at(text.substr(line_begin, len), line_begin + 1, tab_at, lead, lead_columns);
        column1_known = first_bad_column1 != 0 && !carriage_control_only;
        // Once too many long lines do not fit for the fixed form even if every line still to
        // come were long and fitted, and column 1 tells no carriage control, the source is
        // free form; it does not matter what the rest holds. A long line takes 73 bytes, or
        // 10 with tabs.
        if (misfits != misfits_before && !carriage_control_only) {
          const std::size_t rest = size - std::min(size, end + 1);
          // Divisions by constants only; misfits > (long + more + 9) / 10 without one.
          const std::size_t more = (tabs ? rest / 10 : rest / (kFixedRight + 1)) + 1;
          if (static_cast<std::size_t>(long_lines) + more + 9 <
              10 * static_cast<std::size_t>(misfits))
            break;
        }
      }
      line_begin = end + 1;
      may_pass = column1_known && !long_before;
    }
  }
  const int allowed = (long_lines + 9) / 10;
  if (long_lines > 0 && misfits <= allowed && sequence_digit) {
    choice.margins = {2, kFixedRight};
    auto line_of = [&](std::size_t at) { return at == 0 ? 0 : line_number(text, at - 1); };
    Diagnostic misfit{-1, line_of(first_misfit),
                      "line longer than 72 columns in fixed form: the text after column 72 is "
                      "not read"};
    Diagnostic column1{-1, line_of(first_bad_column1),
                       "text in column 1 in fixed form: column 1 is not read"};
    if (first_bad_column1 != 0 && (first_misfit == 0 || first_bad_column1 < first_misfit))
      std::swap(misfit, column1);
    for (Diagnostic* d : {&misfit, &column1})
      if (d->line != 0) diagnostics.push_back(std::move(*d));
    return choice;
  }
  if (carriage_control_only && carriage_control_seen) {
    choice.margins = {2, 0};
    return choice;
  }
  choice.margins = {1, 0};
  return choice;
}

}  // namespace zekra::program
