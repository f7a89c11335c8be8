// Composition of a tree line from the level stack.
// The line keeps the report line's append rule: what would go past byte 150 is dropped.
#include "report/tree_line.h"

#include <cstring>

namespace zekra {
namespace {

constexpr std::size_t kColumnWidth = 5;     // an ancestor column: its mark and three spaces
constexpr std::size_t kConnectorWidth = 4;  // the row's own mark and "─"
constexpr std::size_t kRepeatWidth = 4;     // "(+N)"

// Room for everything after the tag-jump prefix on the deepest row the stack holds: the
// ancestor columns, the connector, the name and the repeat marker.
constexpr std::size_t kTailRoom =
    kColumnWidth * (kLevelRows - 1) + kConnectorWidth + kNameWidth + kRepeatWidth;

// The width of what store_tail stores.
std::size_t tail_width(int level, std::string_view callee, std::uint32_t count) {
  return kColumnWidth * static_cast<std::size_t>(level - 1) + kConnectorWidth + callee.size() +
         (count >= 1 ? kRepeatWidth : 0);
}

// Stores everything after the tag-jump prefix from o on, into bytes that are spaces already;
// returns its end.
char* store_tail(char* o, const TreeState& tr, std::string_view callee, std::uint32_t count) {
  // The ancestor columns: each mark is followed by the three spaces already standing there.
  // Two columns a step, as this loop runs for nearly every level of every line.
  const LevelRow* const row = tr.level_tbl.row;
  const int level = tr.cur_level;
  int i = 1;
  for (; i + 1 < level; i += 2, o += 2 * kColumnWidth) {
    std::memcpy(o, row[i].lvl_mark.b, 2);
    std::memcpy(o + kColumnWidth, row[i + 1].lvl_mark.b, 2);
  }
  if (i < level) {
    std::memcpy(o, row[i].lvl_mark.b, 2);
    o += kColumnWidth;
  }
  std::memcpy(o, row[level].lvl_mark.b, 2);
  std::memcpy(o + 2, kLineHorizontal.data(), 2);
  o += kConnectorWidth;
  std::memcpy(o, callee.data(), callee.size());
  o += callee.size();
  if (count >= 1) {
    o[0] = '(';
    o[1] = '+';
    o[2] = tr.repeat_edit.b[1];
    o[3] = ')';
    o += kRepeatWidth;
  }
  return o;
}

}  // namespace

bool put_tree_line(TreeState& tr, ReportState& rep, const LinkTbl& t, const NameField& source_name,
                   char tag_jump_sw) {
  const LevelRow& cur = tr.level_tbl.row[tr.cur_level];
  const std::uint32_t count = digits_value(cur.lvl_count);
  if (count >= 1) {
    tr.repeat_edit.b[0] = ' ';
    tr.repeat_edit.b[1] = count > 9 ? '*' : cur.lvl_count.b[1];
  }

  // The tag-jump prefix, at most 40 bytes, always fits the fresh line.
  start_line(rep);
  char* const line = rep.report_line.b;
  char* o = line;
  if (tag_jump_sw == '1')
    o = store_tag_jump(o, source_name,
                       tr.found_sw == '1' ? t.slot[tr.found_slot].link_line : cur.lvl_line);
  rep.line_ptr = static_cast<unsigned>(o - line) + 1;

  // The tail goes straight into the line when it fits whole. A longer one is put together in
  // room of its own and appended, which cuts it at byte 150.
  const std::string_view callee = cur.lvl_callee.upto_space();
  const bool fits = tail_width(tr.cur_level, callee, count) <= kReportLineWidth + 1 - rep.line_ptr;
  char room[kTailRoom];
  if (!fits) std::memset(room, ' ', sizeof room);
  char* const tail = fits ? o : room;
  const char* const end = store_tail(tail, tr, callee, count);
  if (!fits) {
    append(rep, {tail, static_cast<std::size_t>(end - tail)});
    return show_and_write_line(rep);
  }
  // A line that fits ends in a byte that is not a space: the name's last, the second of "─"
  // when the name is empty, or the marker's ")".
  rep.line_ptr = static_cast<unsigned>(end - line) + 1;
  return show_and_write_first(rep, rep.line_ptr - 1);
}

}  // namespace zekra
