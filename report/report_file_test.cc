// Tests of the report stage of one source: the empty report, the usage line and heading
// with their four-digit count, the end marker, and a report file that fails.
#include "report/report_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace zekra {
namespace {

// Builds a link table record by record, runs write_report into memory sinks, and checks the exact
// bytes written as well as the table and state left behind. Records must be added before write,
// which puts the end marker behind the last of them. The file sink can be given a byte limit, so a
// failure can be placed at a chosen line. Tag-jump is off throughout.
struct Fixture {
  std::unique_ptr<LinkTbl> t = std::make_unique<LinkTbl>();
  std::unique_ptr<TreeState> tr = std::make_unique<TreeState>();
  ReportState rep{};
  MemorySink file, console;
  HideTbl hide;
  char src_end_sw = '0';

  // The default, -1 converted to std::size_t, is the largest value of that type and so acts as no
  // limit.
  explicit Fixture(std::size_t file_limit = static_cast<std::size_t>(-1)) : file(file_limit) {
    clear_link_tbl(*t);
    for (auto& e : hide.entry) e.fill();
    rep.report_file = &file;
    rep.console = &console;
  }
  void add(const std::string& proc, const std::string& callee, std::uint64_t line) {
    NameField p, c;
    p.set(proc);
    c.set(callee);
    // Output from add_link goes to a throwaway sink, so the console checks see only what the
    // report writes.
    MemorySink ignored;
    add_link(*t, hide, p, c, line, src_end_sw, ignored);
  }
  bool write(const std::string& source) {
    NameField name;
    name.set(source);
    return write_report(rep, *tr, *t, name, '0');
  }
};

TEST(WriteReportTest, SourceWithoutStructure) {
  Fixture f;
  EXPECT_TRUE(f.write("EMPTY.PLI"));
  EXPECT_EQ(f.console.bytes, "-- NOT STRACTURE SOURCE --\n");
  EXPECT_EQ(f.file.bytes, "");
  EXPECT_EQ(f.t->link_used.whole(), "0000");
  EXPECT_TRUE(f.t->slot[1].link_proc.blank());  // no end marker
}

TEST(WriteReportTest, UsageLineHeadingAndEndMarker) {
  Fixture f;
  f.add("A", "", 1);
  // One declaration and six different callees give the 0007 expected below.
  for (int i = 0; i < 6; ++i) f.add("A", "X" + std::to_string(i), 2 + i);
  f.add("A", "X0", 20);  // a repeat does not raise the count
  EXPECT_TRUE(f.write("PROG01.PLI"));
  const std::string console_head = "======= Used number of LINK-TBL =0007/1000\n";
  EXPECT_EQ(f.console.bytes.substr(0, console_head.size()), console_head);
  const std::string heading = "PROG01.PLI ====== Used number of LINK-TBL =0007/1000\r\n";
  EXPECT_EQ(f.file.bytes.substr(0, heading.size()), heading);

  // The marker takes slot 8 and raises link_used to 8, while both printed counts still show the 7
  // real records.
  EXPECT_EQ(f.t->link_used.whole(), "0008");
  EXPECT_EQ(f.t->slot[8].link_proc.whole(), std::string(32, '\xFF'));
  EXPECT_EQ(f.t->slot[8].link_callee.whole(), std::string(32, '\xFF'));
  EXPECT_EQ(f.t->slot[8].link_line.whole(), "00000");
  EXPECT_EQ(f.t->slot[8].link_count.whole(), "00");
  EXPECT_TRUE(f.t->slot[9].link_proc.blank());
}

TEST(WriteReportTest, FullTableAndA32ByteSourceName) {
  Fixture f;
  f.add("A", "", 1);
  for (int i = 2; i <= 1000; ++i) f.add("A", "C" + std::to_string(i), i);
  // This name fills all 32 bytes of its field, so no space is left in it to mark the end.
  const std::string source = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01.PLI";
  EXPECT_TRUE(f.write(source));
  const std::string heading = source + " ====== Used number of LINK-TBL =1000/1000\r\n";
  EXPECT_EQ(f.file.bytes.substr(0, heading.size()), heading);
  // 32 bytes of name and 42 of fixed text and counts make 74, plus CR LF.
  EXPECT_EQ(heading.size(), 74u + 2);
  // The marker goes one past the 1000 usable records.
  EXPECT_EQ(f.t->link_used.whole(), "1001");
  EXPECT_EQ(f.t->slot[1001].link_proc.whole(), std::string(32, '\xFF'));
}

TEST(WriteReportTest, FailingReportFileStopsTheReport) {
  // Room for the heading and the first root line only.
  const std::string heading = "S.PLI ====== Used number of LINK-TBL =0005/1000\r\n";
  // The three extra bytes are exactly "A" with CR LF, so the line for B is the first one refused.
  Fixture f(heading.size() + 3);
  f.add("A", "", 1);
  f.add("A", "B", 2);
  f.add("A", "C", 3);
  f.add("D", "", 4);
  f.add("D", "E", 5);
  EXPECT_FALSE(f.write("S.PLI"));
  EXPECT_TRUE(f.rep.file_failed);
  // The refused write leaves no partial bytes of B's line.
  EXPECT_EQ(f.file.bytes, heading + "A\r\n");
  // The console stops with the line whose write failed.
  const std::string console = f.console.bytes;
  EXPECT_EQ(console.find("D  "), std::string::npos);
  // The usage line, A and B: a line is shown before it is written to the file, so B still reaches
  // the console, but C does not.
  EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 3);
}

}  // namespace
}  // namespace zekra
