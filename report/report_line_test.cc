// Tests of the report line: the append rule with its cut at byte 150, and the bytes that
// the write puts into the report file (trailing spaces dropped, CR LF) and on the console.
#include "report/report_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/memory_io_test.h"

namespace zekra {
namespace {

std::string pad150(const std::string& text) {
  return text + std::string(150 - text.size(), ' ');
}

struct Bound {
  MemorySink file;
  MemorySink console;
  ReportState rep{};
  explicit Bound(std::size_t file_limit = static_cast<std::size_t>(-1)) : file(file_limit) {
    rep.report_sink = &file;
    rep.console = &console;
    rep.file_failed = false;
  }
};

TEST(AppendTest, PiecesPointerAndCut) {
  const std::string a149(149, 'A');
  const std::string a150(150, 'A');
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::string line;  // the first bytes of the line; the rest stays spaces
    unsigned ptr;      // line_ptr afterwards
  };
  const Case cases[] = {
      {"nothing", {}, "", 1},
      {"an empty piece", {""}, "", 1},
      {"one piece", {"ABC"}, "ABC", 4},
      {"pieces follow each other", {"AB", "CD", "E"}, "ABCDE", 6},
      {"trailing spaces of a piece count", {"A  ", "B"}, "A  B", 5},
      {"a piece that fills the line", {a150}, a150, 151},
      {"nothing after a full line", {a150, "X"}, a150, 151},
      {"the rest of a piece is cut", {a149, "XYZ"}, a149 + "X", 151},
      {"a longer piece is cut", {a150 + "BBBB"}, a150, 151},
      {"a straddling two-byte character keeps its first byte",
       {a149, "\x84\xA5"},
       a149 + "\x84",
       151},
      {"a two-byte character that fits",
       {std::string(148, 'A'), "\x84\xA5"},
       std::string(148, 'A') + "\x84\xA5",
       151},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bound b;
    start_line(b.rep);
    for (const std::string& p : c.pieces) append(b.rep, p);
    EXPECT_EQ(b.rep.report_line.whole(), pad150(c.line));
    EXPECT_EQ(b.rep.line_ptr, c.ptr);
  }
}

TEST(AppendTest, PointerOutsideTheLineCopiesNothing) {
  for (unsigned ptr : {0u, 151u, 152u, 9999u}) {
    Bound b;
    start_line(b.rep);
    b.rep.line_ptr = ptr;
    append(b.rep, "XYZ");
    EXPECT_EQ(b.rep.report_line.whole(), pad150("")) << ptr;
    EXPECT_EQ(b.rep.line_ptr, ptr);
  }
}

TEST(AppendTest, StartLineClearsTheLastLine) {
  Bound b;
  start_line(b.rep);
  append(b.rep, std::string(150, 'Q'));
  start_line(b.rep);
  EXPECT_EQ(b.rep.report_line.whole(), pad150(""));
  EXPECT_EQ(b.rep.line_ptr, 1u);
}

TEST(WriteLineTest, RecordBytes) {
  struct Case {
    const char* what;
    std::string line;  // the first bytes of the record
    std::string file;  // what the file gets
  };
  const Case cases[] = {
      {"trailing spaces are not written", "ABC", "ABC\r\n"},
      {"an all-space record is an empty line", "", "\r\n"},
      {"inner and leading spaces stay", "  A  B", "  A  B\r\n"},
      {"a full record", std::string(150, 'F'), std::string(150, 'F') + "\r\n"},
      {"a last byte in column 150", std::string(149, ' ') + "Z", std::string(149, ' ') + "Z\r\n"},
      {"two-byte characters pass unchanged",
       "\x84\xA5\x84\x9F"
       "A",
       "\x84\xA5\x84\x9F"
       "A\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bound b;
    start_line(b.rep);
    append(b.rep, c.line);
    const unsigned ptr = b.rep.line_ptr;
    EXPECT_TRUE(write_line(b.rep));
    EXPECT_EQ(b.file.bytes, c.file);
    EXPECT_EQ(b.console.bytes, "");
    // The line and the pointer are left as they were.
    EXPECT_EQ(b.rep.report_line.whole(), pad150(c.line));
    EXPECT_EQ(b.rep.line_ptr, ptr);
  }
}

TEST(WriteLineTest, ShowAndWriteGivesAll150BytesToTheConsole) {
  Bound b;
  start_line(b.rep);
  append(b.rep, "ROOT");
  EXPECT_TRUE(show_and_write_line(b.rep));
  EXPECT_EQ(b.console.bytes, pad150("ROOT") + "\n");
  EXPECT_EQ(b.file.bytes, "ROOT\r\n");
}

TEST(WriteLineTest, FailingFileStaysFailed) {
  // Room for the first record and half of the second.
  Bound b(8);
  start_line(b.rep);
  append(b.rep, "ONE");
  EXPECT_TRUE(write_line(b.rep));
  start_line(b.rep);
  append(b.rep, "TWO");
  EXPECT_FALSE(write_line(b.rep));
  EXPECT_TRUE(b.rep.file_failed);
  start_line(b.rep);
  EXPECT_FALSE(write_line(b.rep));
  EXPECT_EQ(b.file.bytes, "ONE\r\nTWO");  // nothing after the failed write
}

TEST(WriteLineTest, FailingFileFromTheStart) {
  Bound b(0);
  start_line(b.rep);
  EXPECT_FALSE(write_line(b.rep));
  EXPECT_TRUE(b.rep.file_failed);
  EXPECT_EQ(b.file.bytes, "");
}

}  // namespace
}  // namespace zekra
