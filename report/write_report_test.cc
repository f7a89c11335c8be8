// Tests of the report stage of one source: the empty report, the usage line and heading
// with their four-digit count, the end marker, and a report file that fails.
#include "report/write_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "report/report_fixture_test.h"

namespace zekra {
namespace {

using testing::Add;
using testing::Fixture;
using testing::numbered;

TEST(WriteReportTest, SourceWithoutStructure) {
  Fixture f({});
  EXPECT_TRUE(f.write("EMPTY.PLI", '0'));
  EXPECT_EQ(f.console.bytes, "-- NOT STRACTURE SOURCE --\n");
  EXPECT_EQ(f.file.bytes, "");
  EXPECT_EQ(f.t->link_used.whole(), "0000");
  EXPECT_TRUE(f.t->slot[1].link_proc.blank());  // no end marker
}

TEST(WriteReportTest, UsageLineHeadingAndEndMarker) {
  std::vector<Add> adds = {{"A", "", 1}};
  for (int i = 0; i < 6; ++i) adds.push_back({"A", numbered("X", i), 2u + i});
  adds.push_back({"A", "X0", 20});  // a repeat does not raise the count
  Fixture f(adds);
  EXPECT_TRUE(f.write("PROG01.PLI", '0'));
  const std::string console_head = "======= Used number of LINK-TBL =0007/1000\n";
  EXPECT_EQ(f.console.bytes.substr(0, console_head.size()), console_head);
  const std::string heading = "PROG01.PLI ====== Used number of LINK-TBL =0007/1000\r\n";
  EXPECT_EQ(f.file.bytes.substr(0, heading.size()), heading);

  EXPECT_EQ(f.t->link_used.whole(), "0008");
  EXPECT_EQ(f.t->slot[8].link_proc.whole(), std::string(32, '\xFF'));
  EXPECT_EQ(f.t->slot[8].link_callee.whole(), std::string(32, '\xFF'));
  EXPECT_EQ(f.t->slot[8].link_line.whole(), "00000");
  EXPECT_EQ(f.t->slot[8].link_count.whole(), "00");
  EXPECT_TRUE(f.t->slot[9].link_proc.blank());
}

TEST(WriteReportTest, FullTableAndA32ByteSourceName) {
  std::vector<Add> adds = {{"A", "", 1}};
  for (int i = 2; i <= 1000; ++i) adds.push_back({"A", numbered("C", i), unsigned(i)});
  Fixture f(adds);
  const std::string source = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01.PLI";
  EXPECT_TRUE(f.write(source, '0'));
  const std::string heading = source + " ====== Used number of LINK-TBL =1000/1000\r\n";
  EXPECT_EQ(f.file.bytes.substr(0, heading.size()), heading);
  EXPECT_EQ(heading.size(), 74u + 2);
  EXPECT_EQ(f.t->link_used.whole(), "1001");
  EXPECT_EQ(f.t->slot[1001].link_proc.whole(), std::string(32, '\xFF'));
}

TEST(WriteReportTest, FailingReportFileStopsTheReport) {
  // Room for the heading and the first root line only.
  const std::string heading = "S.PLI ====== Used number of LINK-TBL =0005/1000\r\n";
  Fixture f({{"A", "", 1}, {"A", "B", 2}, {"A", "C", 3}, {"D", "", 4}, {"D", "E", 5}},
            heading.size() + 3);
  EXPECT_FALSE(f.write("S.PLI", '0'));
  EXPECT_TRUE(f.rep.file_failed);
  EXPECT_EQ(f.file.bytes, heading + "A\r\n");
  // The console stops with the line whose write failed.
  const std::string console = f.console.bytes;
  EXPECT_EQ(console.find("D  "), std::string::npos);
  EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 3);
}

}  // namespace
}  // namespace zekra
