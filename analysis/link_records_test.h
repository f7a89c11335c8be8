// Shared by the link-table and statement-scan tests: the records of a link table as plain
// strings, for comparing whole tables with what a case expects.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "analysis/link_table.h"

namespace zekra {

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
