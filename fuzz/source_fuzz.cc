// Fuzz target: one whole source through the reader, recognition, link table, roots and tree
// into an in-memory report and console, checking what every run must guarantee.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/link_table.h"
#include "analysis/source_reader.h"
#include "analysis/statement_scan.h"
#include "driver/command_line.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reference.h"
#include "io/memory_io_test.h"
#include "report/expand_tree.h"
#include "report/report_line.h"
#include "report/write_report.h"

// Input layout:
//   byte 0  bits 0-4: source name length - 1 (1 to 32 bytes); bits 5-7: read piece size
//   byte 1  128 and above: the second run's report fails after (byte 1 - 128) * 37 bytes;
//           1 to 127: a third run's source fails to read after byte 1 * 29 bytes
//   then    the option words after the target (/T, /H:...), up to the first line feed
//   then    the source itself; when the option words begin with a 0x01 byte, a description
//           of it instead, one byte per statement (see generate_source)
namespace {

using namespace zekra;

constexpr std::string_view kNames = "PROGRAM1.PLI_ABCDEFGHIJKLMNOPQRS";
constexpr std::size_t kPieces[8] = {1, 2, 3, 7, 80, 4093, 1 << 16, 1 << 20};

constexpr std::string_view kNotStructure = "-- NOT STRACTURE SOURCE --";
// "内部テーブルオーバー" (internal table overflow)
constexpr std::string_view kOverflow =
    "\x93\xE0\x95\x94\x83\x65\x81\x5B\x83\x75\x83\x8B\x83\x49\x81\x5B\x83\x6F\x81\x5B";
// "メインのみ（ＣＡＬＬ無し）" (main only, no CALL)
constexpr std::string_view kMainOnly =
    "\x83\x81\x83\x43\x83\x93\x82\xCC\x82\xDD\x81\x69\x82\x62\x82\x60\x82\x6B\x82\x6B\x96\xB3"
    "\x82\xB5\x81\x6A";
constexpr std::string_view kDepth =
    " Interrupted this process. Because this program exceed the hierarchical depth limit (max "
    "20).";

// What the input's first bytes set for the run.
struct Settings {
  CommandLine cmd;        // the options, /T and /H: among them
  HideTbl hide;           // the hide list they give
  NameField source_name;  // the name the source is taken to be found as
};

// The state of the stages, static as in the program.
struct Pipeline {
  SrcReader reader;    // the source reader
  ScanState scan;      // statement recognition
  LinkTbl table;       // the link table
  ReportState report;  // the report line and the roots
  TreeState tree;      // the call-tree expansion
};

// What one cycle left behind.
struct Outcome {
  std::string console;  // every console byte
  std::string report;   // every report byte written
  bool written;         // the report stage saw no failed write
};

Settings g_settings;
Pipeline g_pipe;

// A source whose reads fail once fail_at bytes have been handed out.
class FailingSource final : public ByteSource {
 public:
  FailingSource(std::string_view bytes, std::size_t fail_at) : in_(bytes.substr(0, fail_at), 7) {}
  long read(char* buf, std::size_t cap) override {
    const long n = in_.read(buf, cap);
    return n > 0 ? n : -1;
  }

 private:
  MemorySource in_;  // the bytes handed out before the reads fail
};

// A source made of headings and CALLs over a small set of names, one statement per byte of
// the description: bits 6-7 the kind of line, bits 0-5 the name. Few names mean many
// repeats, shared callees, recursion, split runs of one procedure and full tables.
std::string generate_source(std::string_view description) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int i = 0; i < 52; ++i) n.push_back("N" + std::to_string(i));
    for (const char* special :
         {"MAIN", "PROC", "CALL", "n1", "\x82\xA0\x82\xA2" /* あい */, "N1(X)", "A.B", "N0,N1"})
      n.push_back(special);
    for (int i = 0; i < 4; ++i) n.push_back(std::string(31, 'L') + static_cast<char>('0' + i));
    return n;
  }();
  std::string out;
  for (std::size_t i = 0; i < description.size(); ++i) {
    const auto b = static_cast<unsigned char>(description[i]);
    const std::string& name = names[b & 63];
    const std::string& other = names[(b * 7 + i) & 63];
    switch (b >> 6) {
      case 0:
        out += " " + name + ": PROC;\n";
        break;
      case 1:
        out += " CALL " + name + ";\n";
        break;
      case 2:
        out += " IF X THEN CALL " + name + "(A); CALL " + other + ";\n";
        break;
      default:
        switch (b & 7) {
          case 0:
            out += " PROC;\n";
            break;
          case 1:
            out += " \\COMMENT CALL " + name + ";\n";
            break;
          case 2:
            out += " /* CALL " + other + " */ CALL " + name + ";\n";
            break;
          case 3:
            out += "\n";
            break;
          case 4:
            out += "\t" + name + ":\tPROC OPTIONS(MAIN);\r\n";
            break;
          case 5:
            out += std::string(70, ' ') + "CALL " + name + ";\n";
            break;
          case 6:
            out += " CALL\n";
            break;
          default:
            out += " END " + name + ";\n";
            break;
        }
    }
  }
  return out;
}

// The per-file cycle from the cleared table to the finished report.
Outcome run_once(ByteSource& in, std::size_t report_limit) {
  Pipeline& p = g_pipe;
  MemorySink console;
  MemorySink report(report_limit);
  p.report.console = &console;
  p.report.report_sink = &report;
  clear_link_tbl(p.table);
  start_src_reader(p.reader, in);
  p.scan.cur_proc.fill();
  scan_source(p.reader, p.scan, p.table, g_settings.hide, console);
  const bool written =
      write_report(p.report, p.tree, p.table, g_settings.source_name, g_settings.cmd.tag_jump_sw);
  return {console.bytes, report.bytes, written};
}

FUZZ_CHECKER std::vector<std::string_view> split_lines(std::string_view text,
                                                       std::string_view end) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t e = text.find(end, at);
    FUZZ_CHECK(e != std::string_view::npos);  // every line is ended
    lines.push_back(text.substr(at, e - at));
    at = e + end.size();
  }
  return lines;
}

FUZZ_CHECKER bool is_marker(const LinkSlot& s) {
  for (std::size_t i = 0; i < kNameWidth; ++i)
    if (s.link_proc.b[i] != '\xFF' || s.link_callee.b[i] != '\xFF') return false;
  return true;
}

FUZZ_CHECKER bool all_digits(std::string_view d) {
  for (char c : d)
    if (c < '0' || c > '9') return false;
  return true;
}

// The table after the report: records without gaps, the marker, free slots behind it, and
// lookups that agree with a plain walk from slot 1.
FUZZ_CHECKER int check_table(const LinkTbl& t) {
  const int used = link_used_value(t);
  FUZZ_CHECK(all_digits(t.link_used.whole()));
  FUZZ_CHECK(used >= 0 && used <= kLinkSlots);
  FUZZ_CHECK(t.slot[0].link_proc.blank());
  const int records = used == 0 ? 0 : used - 1;
  std::set<std::string> pairs;
  std::set<std::string> callees;
  std::map<std::string, int> first_decl;
  for (int n = 1; n <= records; ++n) {
    const LinkSlot& s = t.slot[n];
    FUZZ_CHECK(!s.link_proc.blank());
    FUZZ_CHECK(all_digits(s.link_line.whole()) && all_digits(s.link_count.whole()));
    FUZZ_CHECK(
        pairs.insert(std::string(s.link_proc.whole()) + std::string(s.link_callee.whole())).second);
    if (!s.link_callee.blank()) callees.insert(std::string(s.link_callee.whole()));
  }
  if (used != 0) {
    FUZZ_CHECK(is_marker(t.slot[used]));
    callees.insert(std::string(t.slot[used].link_callee.whole()));
  }
  // Behind the records and the marker every slot is free.
  static const LinkTbl free_table = [] {
    LinkTbl f;
    clear_link_tbl(f);
    return f;
  }();
  const int first_free = used + 1;
  FUZZ_CHECK(std::memcmp(&t.slot[first_free], &free_table.slot[first_free],
                         sizeof(LinkSlot) * (kLinkSlots + 2 - first_free)) == 0);
  // A record may hold 0xFF names too, even the marker's pair: the source's bytes pass unchanged.
  // A declaration search stops at the first free slot.
  for (int n = 1; n <= used; ++n) first_decl.emplace(std::string(t.slot[n].link_proc.whole()), n);
  for (int n = 1; n <= used; ++n) {
    const LinkSlot& s = t.slot[n];
    FUZZ_CHECK(s.link_role == (callees.count(std::string(s.link_proc.whole())) ? 'S' : 'M'));
    FUZZ_CHECK(find_declaration(t, s.link_proc) == first_decl[std::string(s.link_proc.whole())]);
    if (!s.link_callee.blank()) {
      const auto it = first_decl.find(std::string(s.link_callee.whole()));
      FUZZ_CHECK(find_declaration(t, s.link_callee) == (it == first_decl.end() ? 0 : it->second));
      FUZZ_CHECK(is_called(t, s.link_callee));
    }
  }
  return records;
}

FUZZ_CHECKER void check_outcome(const Outcome& o, int records) {
  FUZZ_CHECK(o.written);
  const std::vector<std::string_view> report = split_lines(o.report, "\r\n");
  const std::vector<std::string_view> console = split_lines(o.console, "\n");
  for (std::string_view line : report) {
    FUZZ_CHECK(line.size() <= kReportLineWidth);
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos);
    FUZZ_CHECK(line.empty() || line.back() != ' ');
  }
  if (records == 0) {
    FUZZ_CHECK(o.report.empty());
    FUZZ_CHECK(o.console == std::string(kNotStructure) + "\n");
    return;
  }
  char count[5];
  std::snprintf(count, sizeof count, "%04d", records);
  FUZZ_CHECK(!report.empty());
  FUZZ_CHECK(report[0] == std::string(g_settings.source_name.upto_space()) +
                              " ====== Used number of LINK-TBL =" + count + "/1000");

  FUZZ_CHECK(!console.empty());
  std::size_t c = 0;
  if (console[c] == kOverflow) {
    FUZZ_CHECK(records == kLinkRecords);
    ++c;
  }
  FUZZ_CHECK(c < console.size());
  FUZZ_CHECK(console[c] == std::string("======= Used number of LINK-TBL =") + count + "/1000");
  ++c;
  // Every root and tree line is shown whole (150 bytes) and written without trailing spaces.
  std::size_t r = 1;
  bool after_line = false;
  for (; c < console.size(); ++c) {
    const std::string_view line = console[c];
    if (line.size() == kReportLineWidth) {
      FUZZ_CHECK(r < report.size());
      std::string_view shown = line;
      while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
      FUZZ_CHECK(shown == report[r]);
      ++r;
      after_line = true;
    } else if (line == kMainOnly) {
      FUZZ_CHECK(after_line);
      after_line = false;
    } else {
      FUZZ_CHECK(line == kDepth);
      FUZZ_CHECK(c + 1 == console.size());
    }
  }
  FUZZ_CHECK(r == report.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t name_len = 1 + (data[0] & 31);
  const std::size_t piece = kPieces[data[0] >> 5];
  const std::size_t limit =
      data[1] >= 128 ? static_cast<std::size_t>(data[1] - 128) * 37 : static_cast<std::size_t>(-1);
  std::string_view rest = input.substr(2);
  const std::size_t eol = rest.find('\n');
  std::string_view options = rest.substr(0, eol);
  std::string_view source = eol == std::string_view::npos ? "" : rest.substr(eol + 1);
  std::string generated;
  if (!options.empty() && options[0] == '\x01') {
    options.remove_prefix(1);
    generated = generate_source(source);
    source = generated;
  }

  MemorySink ignored;
  start_command_line(g_settings.cmd, g_settings.hide);
  parse_command_line(g_settings.cmd, g_settings.hide, "F.PLI " + std::string(options), ignored);
  FUZZ_CHECK(g_settings.cmd.usage_sw == '0');
  g_settings.source_name.set(kNames.substr(0, name_len));

  MemorySource whole_source(source, 1 << 20);
  const Outcome whole = run_once(whole_source, static_cast<std::size_t>(-1));
  const int records = check_table(g_pipe.table);
  check_outcome(whole, records);

  // The same console and report as the plain model gives.
  zekra_reference::Options model_options;
  for (int i = 0; i < kHideEntries; ++i) model_options.hide[i] = g_settings.hide.entry[i].whole();
  model_options.tag_jump = g_settings.cmd.tag_jump_sw == '1';
  model_options.source_name = g_settings.source_name.whole();
  const zekra_reference::Result model = zekra_reference::run_reference(source, model_options);
  FUZZ_CHECK(whole.console == model.console);
  FUZZ_CHECK(whole.report == model.report);

  // The same source in other pieces, possibly with a report that fails part-way: the same
  // bytes, or a prefix of them and a failure reported.
  MemorySource pieces(source, piece);
  const Outcome other = run_once(pieces, limit);
  FUZZ_CHECK(other.written == (whole.report.size() <= limit));
  if (other.written) {
    FUZZ_CHECK(other.report == whole.report);
    FUZZ_CHECK(other.console == whole.console);
  } else {
    FUZZ_CHECK(whole.report.compare(0, other.report.size(), other.report) == 0);
    FUZZ_CHECK(whole.console.compare(0, other.console.size(), other.console) == 0);
  }

  // A read that fails part-way ends the source there, as its end would.
  const std::size_t fail_at = static_cast<std::size_t>(data[1]) * 29;
  if (data[1] != 0 && data[1] < 128 && fail_at < source.size()) {
    FailingSource failing(source, fail_at);
    const Outcome cut = run_once(failing, static_cast<std::size_t>(-1));
    const zekra_reference::Result cut_model =
        zekra_reference::run_reference(source.substr(0, fail_at), model_options);
    FUZZ_CHECK(cut.console == cut_model.console);
    FUZZ_CHECK(cut.report == cut_model.report);
  }
  return 0;
}
