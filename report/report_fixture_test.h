// Shared by the report and tree tests: a link table filled through add_link and reported
// into memory, and expected lines written with one-byte stand-ins for the connectors.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "io/memory_io_test.h"
#include "report/write_report.h"

namespace zekra::testing {

// "メインのみ（ＣＡＬＬ無し）"
inline const std::string kMainOnly =
    "\x83\x81\x83\x43\x83\x93\x82\xCC\x82\xDD\x81\x69\x82\x62\x82\x60\x82\x6B\x82\x6B\x96\xB3"
    "\x82\xB5\x81\x6A";

// A name with a number: numbered("C", 7) is "C7". (Built by appending: g++ 12 at -O2 warns
// falsely of overlapping copies for a literal plus a temporary string.)
inline std::string numbered(const char* prefix, long n) {
  std::string name = prefix;
  name += std::to_string(n);
  return name;
}

// Tree text written with one-byte stand-ins: "{" for "├", "`" for "└", "!" for "│" and
// "~" for "─"; every other byte stands for itself.
inline std::string sj(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '{')
      out += "\x84\xA5";
    else if (c == '`')
      out += "\x84\xA4";
    else if (c == '!')
      out += "\x84\xA0";
    else if (c == '~')
      out += "\x84\x9F";
    else
      out += c;
  }
  return out;
}

// One expected console item: a report line (also written to the file) or a message.
struct Out {
  std::string text;  // the line in stand-ins, or the message's bytes
  bool line;         // a report line rather than a console message
};
inline Out L(const std::string& text) {
  return {text, true};
}
inline Out M(const std::string& text) {
  return {text, false};
}

// One call of add_link; a blank callee makes a declaration record.
struct Add {
  std::string proc;    // procedure name
  std::string callee;  // called name, empty for a heading
  std::uint64_t line;  // source line
};

// A link table filled through add_link and reported into memory.
struct Fixture {
  std::unique_ptr<LinkTbl> t = std::make_unique<LinkTbl>();       // the records
  std::unique_ptr<TreeState> tr = std::make_unique<TreeState>();  // the expansion
  ReportState rep{};                                              // report line and roots
  MemorySink file;                                                // the report file
  MemorySink console;                                             // the console

  // file_limit: the report file fails once it would hold more bytes.
  explicit Fixture(const std::vector<Add>& adds,
                   std::size_t file_limit = static_cast<std::size_t>(-1))
      : file(file_limit) {
    clear_link_tbl(*t);
    HideTbl hide;
    for (auto& e : hide.entry) e.fill();
    char src_end_sw = '0';
    MemorySink ignored;
    for (const Add& a : adds) {
      NameField p, c;
      p.set(a.proc);
      c.set(a.callee);
      add_link(*t, hide, p, c, a.line, src_end_sw, ignored);
    }
    rep.report_sink = &file;
    rep.console = &console;
  }

  bool write(const std::string& source, char tag_jump_sw) {
    NameField name;
    name.set(source);
    return write_report(rep, *tr, *t, name, tag_jump_sw);
  }
};

// The console and file bytes of the items in order: report lines 150 bytes wide on the
// console and trimmed with CR LF in the file, messages on the console only.
struct Expected {
  std::string console;  // console bytes
  std::string file;     // report bytes
};
inline Expected expected_items(const std::vector<Out>& outs) {
  Expected e;
  for (const Out& o : outs) {
    if (o.line) {
      const std::string bytes = sj(o.text);
      e.console += bytes + std::string(150 - bytes.size(), ' ') + "\n";
      e.file += bytes + "\r\n";
    } else {
      e.console += o.text + "\n";
    }
  }
  return e;
}

// Checks the console and file after their first line (usage line and heading).
inline void expect_lines(const Fixture& f, const std::vector<Out>& outs) {
  const Expected e = expected_items(outs);
  const std::size_t console_head = f.console.bytes.find('\n') + 1;
  const std::size_t file_head = f.file.bytes.find('\n') + 1;
  EXPECT_EQ(f.console.bytes.substr(console_head), e.console);
  EXPECT_EQ(f.file.bytes.substr(file_head), e.file);
}

}  // namespace zekra::testing
