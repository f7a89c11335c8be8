// Word splitting and the three recognition rules (heading, labelled heading, CALL).
// Only the first two non-blank word slots decide a line, so the split stops once they are known.
#include "analysis/statement_scan.h"

#include <cstdint>
#include <cstring>

#include "analysis/word_scan.h"

namespace zekra {
namespace {

bool ends_word(char c) {
  return c == ' ' || c == ':' || c == ';' || c == '(';
}

// False when columns 2 to 72 hold neither "CALL" nor "PROC". Such a line can yield no
// record: removing comments and bringing a CALL forward only turn bytes into spaces, so
// every keyword that a rule could see already stands in the record as read. The test looks
// for "LL" (of CALL) and "OC" (of PROC), eight starting columns at a time. A line with
// either pair, wherever it stands, goes down the
// full path, which decides exactly. Only the first used bytes of the record came from the
// line; the rest are spaces.
bool may_hold_keyword(const Field<kSrcLineWidth>& line, std::size_t used) {
  using namespace words;
  Word hit = 0;
  const std::size_t limit = used < kSrcScanWidth ? used : kSrcScanWidth;
  for (std::size_t k = 3; k + 1 < limit; k += kWordBytes) {  // pairs from column 4, eight a step
    const Word x = load(line.b + k), y = load(line.b + k + 1);
    hit |= pairs_equal(x, y, 'L', 'L') | pairs_equal(x, y, 'O', 'C');
  }
  return hit != 0;
}

}  // namespace

void bring_call_forward(Field<kSrcLineWidth>& line) {
  char* c = line.b;
  for (std::size_t p = 0; p < 65; ++p) {  // " CALL " starting in columns 1 to 65
    const void* sp = std::memchr(c + p, ' ', 65 - p);
    if (!sp) return;
    p = static_cast<std::size_t>(static_cast<const char*>(sp) - c);
    if (std::memcmp(c + p, " CALL ", 6) == 0) {
      std::memset(c, ' ', p + 1);
      return;
    }
  }
}

void split_words(const Field<kSrcLineWidth>& line, ScanState& s) {
  for (auto& w : s.word_slot) w.fill();
  const char* c = line.b;
  std::size_t i = 0;                         // current column, 0-based
  int number = 0;                            // words found so far
  int kept = 0;                              // non-blank slots filled
  std::size_t last_begin = 0, last_len = 0;  // the latest word numbered 7 or later
  while (i < kSrcScanWidth) {
    const std::size_t begin = i;
    while (i < kSrcScanWidth && !ends_word(c[i])) ++i;
    const std::size_t len = i - begin;
    ++number;
    if (number >= 2 && number <= 6) {
      if (len != 0) s.word_slot[kept++].set({c + begin, len});
      if (kept == 2) return;  // later words cannot reach the first two slots
    } else if (number >= 7) {
      last_begin = begin;
      last_len = len;
    }
    if (i == kSrcScanWidth) break;
    if (c[i] == ' ') {
      while (i < kSrcScanWidth && c[i] == ' ') ++i;
    } else {
      ++i;
    }
  }
  // Slot 6 keeps the last word; after closing the gaps it follows the kept ones.
  if (number >= 7 && last_len != 0) s.word_slot[kept].set({c + last_begin, last_len});
}

void scan_source(SrcReader& r, ScanState& s, LinkTbl& t, const HideTbl& hide, ByteSink& console) {
  static const NameField kBlank = [] {
    NameField f;
    f.fill();
    return f;
  }();
  for (;;) {
    pass_keyword_free_lines(r);
    read_src_record(r);
    if (r.src_end_sw == '1') return;
    if (!may_hold_keyword(r.src_line, r.src_line_used)) continue;
    remove_comments(r.src_line);
    bring_call_forward(r.src_line);
    s.cur_callee.fill();
    split_words(r.src_line, s);
    if (s.word_slot[0].holds("\\COMMENT")) continue;  // a comment line: nothing recorded

    if (s.word_slot[0].holds("PROC")) {
      s.cur_proc = main_name();
      add_link(t, hide, s.cur_proc, kBlank, r.src_line_no, r.src_end_sw, console);
    } else if (s.word_slot[1].holds("PROC")) {
      s.cur_proc = s.word_slot[0];
      add_link(t, hide, s.cur_proc, kBlank, r.src_line_no, r.src_end_sw, console);
    } else if (s.word_slot[0].holds("CALL")) {
      if (s.cur_proc.blank()) {
        s.cur_proc = main_name();
        add_link(t, hide, s.cur_proc, kBlank, 1, r.src_end_sw, console);
      }
      s.cur_callee = s.word_slot[1];
      add_link(t, hide, s.cur_proc, s.cur_callee, r.src_line_no, r.src_end_sw, console);
    }
    if (r.src_end_sw == '1') return;  // the table overflowed on this line
  }
}

}  // namespace zekra
