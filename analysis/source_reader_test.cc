// Tests of the source reader: bytes cut into numbered 80-byte records (LF, CR, tabs, 0x1A,
// long lines), column 1 blanked and one-line comments removed, across buffer edges.
#include "analysis/source_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "io/memory_io_test.h"

namespace zekra {
namespace {

std::string sp(std::size_t n) {
  return std::string(n, ' ');
}

// A record as expected: the text padded with spaces to 80 bytes.
std::string rec(const std::string& text) {
  return text + sp(80 - text.size());
}

// Every record of source with its comments removed, read with the source handing out chunk
// bytes at a time.
std::vector<std::string> read_all(ByteSource& source, std::uint64_t* last_line_no = nullptr) {
  auto r = std::make_unique<SrcReader>();
  start_src_reader(*r, source);
  std::vector<std::string> out;
  for (;;) {
    read_src_record(*r);
    if (r->src_end_sw == '1') break;
    remove_comments(r->src_line);  // as the statement scan does before it looks at a line
    out.emplace_back(r->src_line.whole());
    EXPECT_EQ(r->src_line_no, out.size());
  }
  // The end stays the end.
  read_src_record(*r);
  EXPECT_EQ(r->src_end_sw, '1');
  if (last_line_no) *last_line_no = r->src_line_no;
  return out;
}

struct ReadCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> records;  // before padding
};

TEST(SourceReaderTest, RecordsFromBytes) {
  const std::string d80 = "D" + std::string(79, 'd');
  const std::string e20 = "E" + std::string(19, 'e');
  const ReadCase cases[] = {
      {"an empty source", "", {}},
      {"one line", "  A = 1;\n", {"  A = 1;"}},
      {"column 1 is blanked", "XCALL A;\n", {" CALL A;"}},
      {"empty lines count", "\n\n A\n", {"", "", " A"}},
      {"a last line without LF", " A\n B", {" A", " B"}},
      {"CR dropped wherever it stands", " A\r\n C\rA\rLL\r\n\r", {" A", " CALL"}},
      {"a line of CRs only is an empty line", "\r\r\n", {""}},
      {"a tab to column 9", "\tX\n", {sp(8) + "X"}},
      {"a tab after text", " AB\tX\n", {" AB" + sp(5) + "X"}},
      {"a tab in column 8 is one space", " 234567\tX\n", {" 234567 X"}},
      {"a tab in column 9 goes to 17", " 2345678\tX\n", {" 2345678" + sp(8) + "X"}},
      {"two tabs", "\t\tX\n", {sp(16) + "X"}},
      {"0x1A ends the source in a line",
       " AB\x1A"
       "CD\n EF\n",
       {" AB"}},
      {"0x1A at the start of a line", " A\n\x1A B\n", {" A"}},
      {"0x1A first", "\x1A A\n", {}},
      {"NUL and other bytes taken as they are",
       std::string(" A\0B\x01\x7F\x81\x40\xFF\n", 10),
       {std::string(" A\0B\x01\x7F\x81\x40\xFF", 9)}},
      {"exactly 80 bytes is one record", d80 + "\n X\n", {" " + d80.substr(1), " X"}},
      {"100 bytes are two records",
       d80 + e20 + "\n X\n",
       {" " + d80.substr(1), " " + e20.substr(1), " X"}},
      {"160 bytes are two records", d80 + d80 + "\n", {" " + d80.substr(1), " " + d80.substr(1)}},
      {"a tab that reaches column 80",
       std::string(76, 'F') + "\tXY\n",
       {" " + std::string(75, 'F') + sp(4), " Y"}},
      {"a tab just after column 80",
       std::string(80, 'G') + "\tX\n",
       {" " + std::string(79, 'G'), sp(8) + "X"}},
      {"a long last line without LF", d80 + e20, {" " + d80.substr(1), " " + e20.substr(1)}},
  };
  for (const ReadCase& c : cases) {
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                              std::size_t{80}, std::size_t{1} << 16}) {
      SCOPED_TRACE(std::string(c.what) + ", chunk " + std::to_string(chunk));
      MemorySource source(c.bytes, chunk);
      std::vector<std::string> want;
      for (const std::string& r : c.records) want.push_back(rec(r));
      EXPECT_EQ(read_all(source), want);
    }
  }
}

TEST(SourceReaderTest, LinesBeyondTheBufferAreAllRead) {
  // More bytes than one block of the reader, with lines across every block edge.
  std::string bytes;
  for (int i = 0; i < 3000; ++i)
    bytes += " LINE " + std::to_string(i) + std::string(i % 60, 'x') + "\n";
  MemorySource source(bytes);
  const std::vector<std::string> got = read_all(source);
  ASSERT_EQ(got.size(), 3000u);
  for (int i : {0, 1, 999, 2999}) {
    const std::string text = " LINE " + std::to_string(i) + std::string(i % 60, 'x');
    EXPECT_EQ(got[i], rec(text));
  }
}

// The records of bytes by the reader's rules, one byte at a time, column 1 blanked.
std::vector<std::string> plain_walk(const std::string& bytes) {
  std::vector<std::string> out;
  std::string rec;
  bool started = false;  // the record holds something of a line
  const auto emit = [&] {
    rec.resize(kSrcLineWidth, ' ');
    rec[0] = ' ';
    out.push_back(rec);
    rec.clear();
    started = false;
  };
  for (const char c : bytes) {
    if (c == '\x1A') break;
    if (c == '\r') continue;
    if (c == '\n') {
      emit();
      continue;
    }
    if (rec.size() == kSrcLineWidth) emit();  // a long line goes on in the next record
    started = true;
    if (c == '\t') {
      rec.resize((rec.size() / 8 + 1) * 8, ' ');
    } else {
      rec += c;
    }
  }
  if (started) emit();
  return out;
}

TEST(SourceReaderTest, LineShapesAtEveryOffsetAroundABlockEdge) {
  // Line shapes whose ends the one-step path must not look beyond, each placed to start at
  // every offset from 90 bytes before the end of a block to just after it.
  const std::string s80(80, 'S'), s81(81, 'S');
  const std::string shapes[] = {
      s81 + "\r\n", s81 + "\rT\n", s81 + "\n", s80 + "\r\n", s80 + "\r", s80 + "\n",
  };
  for (const std::size_t block : {kReadBufferSize, std::size_t{97}}) {
    for (const std::string& shape : shapes) {
      for (std::size_t start = block - 90; start <= block + 2; ++start) {
        // Filler lines of 40 bytes, then one shorter line, so that the shape begins at start.
        std::string bytes;
        while (bytes.size() + 40 <= start) bytes += std::string(39, 'F') + "\n";
        if (bytes.size() < start) bytes += std::string(start - bytes.size() - 1, 'G') + "\n";
        bytes += shape + " AFTER\n" + s81;
        SCOPED_TRACE("block " + std::to_string(block) + ", shape of " +
                     std::to_string(shape.size()) + " bytes at " + std::to_string(start));
        MemorySource source(bytes, block);
        ASSERT_EQ(read_all(source), plain_walk(bytes));
      }
    }
  }
}

// Gives its bytes, then fails.
class FailingSource final : public ByteSource {
 public:
  explicit FailingSource(std::string bytes) : bytes_(std::move(bytes)) {}
  long read(char* buf, std::size_t cap) override {
    if (given_) return -1;
    given_ = true;
    const std::size_t n = bytes_.size() < cap ? bytes_.size() : cap;
    bytes_.copy(buf, n);
    return static_cast<long>(n);
  }

 private:
  std::string bytes_;
  bool given_ = false;
};

TEST(SourceReaderTest, ReadErrorEndsTheSourceLikeItsEnd) {
  FailingSource source(" A\n BC");
  std::uint64_t line_no = 0;
  EXPECT_EQ(read_all(source, &line_no), (std::vector<std::string>{rec(" A"), rec(" BC")}));
  EXPECT_EQ(line_no, 2u);
}

TEST(SourceReaderTest, StartAgainForTheNextSource) {
  auto r = std::make_unique<SrcReader>();
  MemorySource first(" A\n B\n C");
  start_src_reader(*r, first);
  read_src_record(*r);
  EXPECT_EQ(r->src_line_no, 1u);
  MemorySource second(" X\n");
  start_src_reader(*r, second);
  read_src_record(*r);
  EXPECT_EQ(r->src_end_sw, '0');
  EXPECT_EQ(r->src_line_no, 1u);
  EXPECT_EQ(r->src_line.whole(), rec(" X"));
  read_src_record(*r);
  EXPECT_EQ(r->src_end_sw, '1');
}

struct NumberedRecord {
  std::uint64_t line_no;
  std::string bytes;
  bool operator==(const NumberedRecord&) const = default;
};

// Every record of bytes with its number, read whole or with the keyword-free lines passed
// over first, as the statement scan reads.
std::vector<NumberedRecord> records_of(const std::string& bytes, std::size_t chunk, bool pass,
                                       std::uint64_t* end_line_no) {
  auto r = std::make_unique<SrcReader>();
  MemorySource source(bytes, chunk);
  start_src_reader(*r, source);
  std::vector<NumberedRecord> out;
  for (;;) {
    if (pass) pass_keyword_free_lines(*r);
    read_src_record(*r);
    if (r->src_end_sw == '1') break;
    out.push_back({r->src_line_no, std::string(r->src_line.whole())});
  }
  *end_line_no = r->src_line_no;
  return out;
}

bool holds_pair(const std::string& record) {
  return record.find("LL") != std::string::npos || record.find("OC") != std::string::npos;
}

// What passing over must keep: the records that remain are those of the whole read, with
// the same numbers, in the same order, and every record left out holds no "LL" and no "OC".
// Returns how many were left out.
std::size_t check_pass_over(const std::string& bytes, std::size_t chunk) {
  std::uint64_t whole_end = 0, passed_end = 0;
  const auto whole = records_of(bytes, chunk, false, &whole_end);
  const auto passed = records_of(bytes, chunk, true, &passed_end);
  EXPECT_EQ(passed_end, whole_end);
  std::size_t i = 0;
  for (const NumberedRecord& w : whole) {
    if (i < passed.size() && passed[i] == w) {
      ++i;
      continue;
    }
    EXPECT_FALSE(holds_pair(w.bytes)) << "record " << w.line_no << " passed over: " << w.bytes;
  }
  EXPECT_EQ(i, passed.size()) << "a record that the whole read does not give";
  return whole.size() - passed.size();
}

TEST(SourceReaderTest, PassingOverKeywordFreeLines) {
  struct Case {
    const char* what;
    std::string line;  // one line, repeated to fill more than a buffer
    bool passed;       // its records are passed over
  };
  const Case cases[] = {
      {"a plain line", " A = B + 1;\n", true},
      {"an empty line", "\n", true},
      {"CR LF", " A = 1;\r\n", true},
      {"a tab", "\tA = 1;\n", true},
      {"80 columns with a tab", "\t" + std::string(72, 'X') + "\n", true},
      {"81 columns with a tab", "\t" + std::string(73, 'X') + "\n", false},
      {"80 bytes and CR LF", std::string(80, 'X') + "\r\n", true},
      {"81 bytes", std::string(81, 'X') + "\n", false},
      {"a tab that begins column 81", std::string(80, 'X') + "\tY\n", false},
      {"a CALL", " CALL A;\n", false},
      {"a PROC", " A: PROC;\n", false},
      {"LL in columns 73 and 74", std::string(72, 'X') + "LL\n", false},
      {"a CR joins L and L", " CAL\rL A;\n", false},
      {"a tab parts L and L", " L\tL;\n", true},
      {"a NUL is an ordinary byte", std::string(" A\0B;\n", 6), true},
      {"0x1A", " A\x1A;\n", false},
  };
  for (const Case& c : cases) {
    std::string bytes;
    while (bytes.size() < (1u << 17)) bytes += c.line;
    for (std::size_t chunk : {std::size_t{7}, std::size_t{1} << 16}) {
      SCOPED_TRACE(std::string(c.what) + ", chunk " + std::to_string(chunk));
      const std::size_t left_out = check_pass_over(bytes, chunk);
      if (chunk < 64) continue;  // too few bytes at hand to pass over any line
      if (c.passed)
        EXPECT_GT(left_out, 0u);
      else
        EXPECT_EQ(left_out, 0u);
    }
  }
}

TEST(SourceReaderTest, PassingOverRandomLines) {
  // Bytes from a small alphabet that makes pairs, tabs, CRs and long lines common.
  const char alphabet[] = {'L', 'O', 'C', 'A', ' ', ' ', '\t', '\r', '\n', '\n', '\x1A', '\0'};
  std::mt19937 rng(20261222);
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    const std::size_t size = rng() % 3000;
    const unsigned spread = 1 + rng() % (sizeof alphabet - 1);  // how many kinds may occur
    for (std::size_t i = 0; i < size; ++i) {
      // Mostly ordinary letters, so that lines grow long enough to matter.
      bytes += rng() % 4 ? static_cast<char>('D' + rng() % 8) : alphabet[rng() % spread];
    }
    SCOPED_TRACE("round " + std::to_string(round));
    check_pass_over(bytes, 1 + rng() % 100);
  }
}

// Places text at a 1-based column of an otherwise blank record.
std::string at(std::size_t column, const std::string& text, std::string line = "") {
  if (line.size() < column - 1 + text.size()) line.resize(column - 1 + text.size(), ' ');
  line.replace(column - 1, text.size(), text);
  return line;
}

TEST(RemoveCommentsTest, OneLineComments) {
  struct Case {
    const char* what;
    std::string line;  // the record before, column 1 already blank
    std::string want;  // the record after
  };
  const Case cases[] = {
      {"statement, comment, statement", " X = 1; /* SET */ CALL Y;",
       " X = 1;" + sp(11) + "CALL Y;"},
      {"two comments only", " /* A *//* B */", ""},
      {"an empty comment", " A/**/B", " A" + sp(4) + "B"},
      {"the closing star is not the opening one", " A/*/B", " A/*/B"},
      {"closed later on the line", " A/*/B*/C", " A" + sp(6) + "C"},
      {"the nearest close counts", " /* A */ B */", sp(9) + "B */"},
      {"not closed on the line", " A /* B", " A /* B"},
      {"a close without an open", " A */ B", " A */ B"},
      {"a quoted opener is an opener", " X = '/*'; Y = '*/';", " X = '" + sp(12) + "';"},
      {"open in 68, close in 71-72", at(68, "/**/", " A"), " A"},
      {"open in 69 is not seen", at(69, "/**/", " A"), at(69, "/**/", " A")},
      {"open in 68 just after a slash in 67", at(67, "//**/", " A"), at(67, "/", " A")},
      {"open in 60, close in 71-72", at(60, "/* ABCDEFG */", " A"), " A"},
      {"open in 60, close in 72-73", at(60, "/* ABCDEFGH */", " A"),
       at(60, "/* ABCDEFGH */", " A")},
      {"open in 60, close in 73-74", at(60, "/* ABCDEFGHI */", " A"),
       at(60, "/* ABCDEFGHI */", " A")},
      {"columns 73 to 80 untouched", at(73, "/**/", " A"), at(73, "/**/", " A")},
      {"a Shift-JIS comment", " A /* \x93\xE0\x95\x94 */ B" /* 内部 */, " A" + sp(12) + "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Field<kSrcLineWidth> line;
    line.set(c.line);
    remove_comments(line);
    EXPECT_EQ(line.whole(), rec(c.want));
  }
}

TEST(SourceReaderTest, CommentsThroughTheReader) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> records;
  };
  const Case cases[] = {
      // Column 1 is blanked first, so a "/*" that begins there is no opener.
      {"an opener in column 1", "/* A */ B\n", {" * A */ B"}},
      {"a comment over three lines stays",
       " A /* B\n CALL C;\n */ D\n",
       {" A /* B", " CALL C;", " */ D"}},
      {"tabs move comments to columns 69 and 68",
       "\t\t\t\t\t\t\t\t    /**/\n\t\t\t\t\t\t\t\t   /**/\n",
       {sp(68) + "/**/", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySource source(c.bytes, 5);
    std::vector<std::string> want;
    for (const std::string& r : c.records) want.push_back(rec(r));
    EXPECT_EQ(read_all(source), want);
  }
}

}  // namespace
}  // namespace zekra
