// The model walks the same steps as the description of the program does, one by one: whole
// records, linear walks over the table from slot 1, one append rule for every piece.
#include "fuzz/reference.h"

#include <cstdio>
#include <map>
#include <set>
#include <vector>

namespace zekra_reference {
namespace {

constexpr std::size_t kName = 32;
constexpr int kSlots = 1001;
const std::string kBlank(kName, ' ');
const std::string kHigh(kName, '\xFF');

std::string pad(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, n));
  r.resize(n, ' ');
  return r;
}

std::string upto_space(const std::string& s) {
  return s.substr(0, s.find(' '));
}

// The source cut into 80-byte records.
std::vector<std::string> records_of(std::string_view bytes) {
  std::vector<std::string> out;
  std::string cur;
  bool started = false;
  for (char c : bytes) {
    if (c == '\n') {
      out.push_back(pad(cur, 80));
      cur.clear();
      started = false;
      continue;
    }
    if (c == '\r') continue;
    if (c == '\x1A') break;
    if (cur.size() == 80) {
      out.push_back(cur);
      cur.clear();
    }
    started = true;
    if (c == '\t') {
      cur.resize((cur.size() / 8 + 1) * 8, ' ');
    } else {
      cur += c;
    }
  }
  if (started) out.push_back(pad(cur, 80));
  return out;
}

void prepare(std::string& line) {
  line[0] = ' ';
  std::size_t p = 0;  // 0-based: "/*" in columns 1 to 68, "*/" ending by column 72
  while (p <= 67) {
    if (line[p] == '/' && line[p + 1] == '*') {
      std::size_t q = p + 2;
      while (q <= 70 && !(line[q] == '*' && line[q + 1] == '/')) ++q;
      if (q <= 70) {
        for (std::size_t k = p; k <= q + 1; ++k) line[k] = ' ';
        p = q + 2;
        continue;
      }
    }
    ++p;
  }
}

bool ends_word(char c) {
  return c == ' ' || c == ':' || c == ';' || c == '(';
}

std::vector<std::string> slots_of(std::string line) {
  for (std::size_t p = 0; p <= 64; ++p) {
    if (line.compare(p, 6, " CALL ") == 0) {
      for (std::size_t k = 0; k <= p; ++k) line[k] = ' ';
      break;
    }
  }
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < 72) {
    const std::size_t begin = i;
    while (i < 72 && !ends_word(line[i])) ++i;
    words.push_back(line.substr(begin, i - begin));
    if (i == 72) break;
    if (line[i] == ' ') {
      while (i < 72 && line[i] == ' ') ++i;
    } else {
      ++i;
    }
  }
  std::vector<std::string> slot(6, kBlank);
  for (std::size_t w = 1; w < words.size(); ++w) slot[w <= 5 ? w - 1 : 5] = pad(words[w], kName);
  std::vector<std::string> closed;
  for (const auto& s : slot)
    if (s != kBlank) closed.push_back(s);
  closed.resize(6, kBlank);
  return closed;
}

struct Slot {
  std::string proc = kBlank;    // the procedure, 32 bytes; blank when free
  std::string callee = kBlank;  // the called name; blank in a declaration
  int line = 0;                 // the line, its last five digits
  int count = 0;                // further occurrences, at most 99
  char role = ' ';              // "M" or "S" once the roots are marked
};

struct Model {
  explicit Model(const Options& o) : opt(o) {}
  const Options& opt;                                      // the run's settings
  Result out;                                              // console and report so far
  std::vector<Slot> slot = std::vector<Slot>(kSlots + 1);  // slot 0 unused
  int used = 0;                                            // the table's counter
  bool end = false;                                        // the table has overflowed
  std::map<std::string, int> pairs;  // the slot of each (procedure, callee) pair

  const Slot& at(int n) const {
    static const Slot kFree;
    return n >= 1 && n <= kSlots ? slot[n] : kFree;
  }

  bool hidden(const std::string& name) const {
    for (const auto& e : opt.hide)
      if (e.compare(0, kName, name) == 0 && e.find_first_not_of(' ', kName) == std::string::npos)
        return true;
    return false;
  }

  void add_link(std::string p, const std::string& c, long long line) {
    if (p == kBlank) p = pad("MAIN", kName);
    if (hidden(p) || (c != kBlank && hidden(c))) return;
    const auto known = pairs.find(p + c);
    if (known != pairs.end()) {
      Slot& s = slot[known->second];
      if (s.count < 99) ++s.count;
      return;
    }
    if (used < 1000) {
      Slot& s = slot[++used];
      s.proc = p;
      s.callee = c;
      s.line = static_cast<int>(line % 100000);
      pairs[p + c] = used;
      return;
    }
    // "内部テーブルオーバー" (internal table overflow)
    out.console +=
        "\x93\xE0\x95\x94\x83\x65\x81\x5B\x83\x75\x83\x8B\x83\x49\x81\x5B\x83\x6F\x81\x5B\n";
    end = true;
  }

  void scan(std::string_view source) {
    std::string cur_proc = kBlank;
    long long line_no = 0;
    for (std::string line : records_of(source)) {
      prepare(line);
      ++line_no;
      const std::vector<std::string> s = slots_of(line);
      if (s[0] == pad("\\COMMENT", kName)) continue;
      if (s[0] == pad("PROC", kName)) {
        cur_proc = pad("MAIN", kName);
        add_link(cur_proc, kBlank, line_no);
      } else if (s[1] == pad("PROC", kName)) {
        cur_proc = s[0];
        add_link(cur_proc, kBlank, line_no);
      } else if (s[0] == pad("CALL", kName)) {
        if (cur_proc == kBlank) {
          cur_proc = pad("MAIN", kName);
          add_link(cur_proc, kBlank, 1);
        }
        add_link(cur_proc, s[1], line_no);
      }
      if (end) return;
    }
  }

  // The report line and its append rule.
  std::string line;  // the line being built, at most 150 bytes
  void start() { line.clear(); }
  void append(std::string_view piece) { line += piece.substr(0, 150 - line.size()); }
  void write() {
    std::string l = line;
    while (!l.empty() && l.back() == ' ') l.pop_back();
    out.report += l + "\r\n";
  }
  void show_and_write() {
    out.console += pad(line, 150) + "\n";
    write();
  }
  void tag(int line_number) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%05d", line_number);
    append(upto_space(opt.source_name));
    append(" ");
    append(digits);
    append("  ");
  }

  struct Row {
    int slot;            // the call record shown at this level
    std::string proc;    // its procedure
    std::string callee;  // the procedure it calls
    std::string mark;    // the two-byte connector of this level's column
    int line;            // the call's line
    int count;           // its repeat count
  };
  Row row[21];               // the path from the root, rows 1 to 20
  bool interrupted = false;  // a tree stopped at the depth limit

  void fill(Row& r, int s) {
    r.slot = s;
    r.proc = at(s).proc;
    r.callee = at(s).callee;
    r.line = at(s).line;
    r.count = at(s).count;
    r.mark = at(s + 1).proc == r.proc ? "\x84\xA5" : "\x84\xA4";  // "├" or "└"
  }

  std::map<std::string, int> first;  // the first slot of each procedure, once the table is closed
  int declaration(const std::string& name) const {
    const auto it = first.find(name);
    return it == first.end() ? 0 : it->second;
  }

  void expand() {
    int level = 1;
    for (;;) {
      Row& r = row[level];
      const int found = declaration(r.callee);
      start();
      if (opt.tag_jump) tag(found ? at(found).line : r.line);
      for (int i = 1; i < level; ++i) {
        append(row[i].mark);
        append("   ");
      }
      append(r.mark);
      append("\x84\x9F");  // "─"
      append(upto_space(r.callee));
      if (r.count >= 1) {
        append("(+");
        append(r.count > 9 ? "*" : std::string(1, static_cast<char>('0' + r.count)));
        append(")");
      }
      show_and_write();
      if (found && at(found + 1).proc == at(found).proc) {
        r.mark = r.mark == "\x84\xA5" ? "\x84\xA0" : "  ";  // "│" below "├", blanks below "└"
        if (++level > 20) {
          out.console +=
              " Interrupted this process. Because this program exceed the hierarchical depth "
              "limit (max 20).\n";
          interrupted = true;
          return;
        }
        fill(row[level], found + 1);
        continue;
      }
      for (;;) {
        Row& back = row[level];
        if (at(back.slot + 1).proc == back.proc) {
          fill(back, back.slot + 1);
          break;
        }
        if (--level < 1) return;
      }
    }
  }

  void report() {
    if (used == 0) {
      out.console += "-- NOT STRACTURE SOURCE --\n";
      return;
    }
    char count[8];
    std::snprintf(count, sizeof count, "%04d", used);
    out.console += std::string("======= Used number of LINK-TBL =") + count + "/1000\n";
    start();
    append(upto_space(opt.source_name));
    append(" ====== Used number of LINK-TBL =");
    append(count);
    append("/1000");
    write();
    ++used;
    slot[used].proc = slot[used].callee = kHigh;
    std::set<std::string> called;
    for (int n = 1; n <= kSlots; ++n) called.insert(slot[n].callee);
    for (int i = 1; i <= used; ++i) slot[i].role = called.count(slot[i].proc) ? 'S' : 'M';
    // The used slots have no gaps, so a search from slot 1 ends at slot used + 1.
    for (int n = used; n >= 1; --n) first[slot[n].proc] = n;
    std::string last_root(kName, '\0');
    for (int s = 1; s <= used && !interrupted; ++s) {
      if (slot[s].role != 'M' || slot[s].proc == last_root) continue;
      last_root = slot[s].proc;
      start();
      if (opt.tag_jump) tag(slot[s].line);
      append(slot[s].proc);
      show_and_write();
      if (at(s + 1).proc != last_root) {
        // "メインのみ（ＣＡＬＬ無し）" (main only, no CALL)
        out.console +=
            "\x83\x81\x83\x43\x83\x93\x82\xCC\x82\xDD\x81\x69\x82\x62\x82\x60\x82\x6B\x82\x6B\x96"
            "\xB3\x82\xB5\x81\x6A\n";
        continue;
      }
      fill(row[1], s + 1);
      expand();
    }
  }
};

}  // namespace

Result run_reference(std::string_view source, const Options& options) {
  Model m(options);
  m.scan(source);
  m.report();
  return m.out;
}

}  // namespace zekra_reference
