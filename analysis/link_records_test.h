// Shared by the link-table and statement-scan tests: the records of a link table as plain
// strings, for comparing whole tables with what a case expects, and the overflow line.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/link_table.h"

namespace zekra {

// The console line of a full link table: "内部テーブルオーバー" and its line end.
inline constexpr std::string_view kOverflowLine =
    "\x93\xE0\x95\x94\x83\x65\x81\x5B\x83\x75\x83\x8B\x83\x49\x81\x5B\x83\x6F\x81\x5B\n";

// One record as the readers see it.
struct Rec {
  std::string proc;
  std::string callee;
  std::string line;
  std::string count;
  bool operator==(const Rec&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rec& r) {
  return os << "(" << r.proc << "|" << r.callee << "|" << r.line << "|" << r.count << ")";
}

// Slots 1 to LINK-USED, in order.
inline std::vector<Rec> records(const LinkTbl& t) {
  std::vector<Rec> out;
  for (int n = 1; n <= link_used_value(t); ++n) {
    const LinkSlot& s = t.slot[n];
    out.push_back({std::string(s.link_proc.upto_space()), std::string(s.link_callee.upto_space()),
                   std::string(s.link_line.whole()), std::string(s.link_count.whole())});
  }
  return out;
}

}  // namespace zekra
