// Composition of a tree line from the level stack.
// Pieces go through the report line's append rule, which cuts the line at byte 150.
#include "tree/tree_line.h"

#include <cstring>

namespace zekra {

void append_tag_jump(ReportState& rep, const NameField& source_name, const Field<5>& line) {
  append(rep, source_name.upto_space());
  append(rep, " ");
  append(rep, line.whole());
  append(rep, "  ");
}

namespace {

// Composes the line by direct stores when all of it fits into the 150 bytes, which gives
// the very bytes and line_ptr of the appends below; false when a piece would be cut.
bool compose_whole(TreeState& tr, ReportState& rep, const LinkTbl& t, const NameField& source_name,
                   char tag_jump_sw, std::uint32_t count) {
  const LevelRow& cur = tr.level_tbl.row[tr.cur_level];
  const std::string_view name = tag_jump_sw == '1' ? source_name.upto_space() : "";
  const std::string_view callee = cur.lvl_callee.upto_space();
  const std::size_t prefix = tag_jump_sw == '1' ? name.size() + 8 : 0;
  const std::size_t columns = 5 * static_cast<std::size_t>(tr.cur_level - 1);
  if (prefix + columns + 4 + callee.size() + (count >= 1 ? 4 : 0) > kReportLineWidth) return false;
  start_line(rep);
  char* o = rep.report_line.b;
  if (tag_jump_sw == '1') {
    std::memcpy(o, name.data(), name.size());
    const Field<5>& line = tr.found_sw == '1' ? t.slot[tr.found_slot].link_line : cur.lvl_line;
    std::memcpy(o + name.size() + 1, line.b, 5);  // the spaces around it are already there
    o += prefix;
  }
  // The ancestor columns: each mark is followed by the three spaces already standing there.
  // Two columns a step, as this loop runs for nearly every level of every line.
  const LevelRow* const row = tr.level_tbl.row;
  const int level = tr.cur_level;
  int i = 1;
  for (; i + 1 < level; i += 2, o += 10) {
    std::memcpy(o, row[i].lvl_mark.b, 2);
    std::memcpy(o + 5, row[i + 1].lvl_mark.b, 2);
  }
  if (i < level) {
    std::memcpy(o, row[i].lvl_mark.b, 2);
    o += 5;
  }
  std::memcpy(o, cur.lvl_mark.b, 2);
  std::memcpy(o + 2, kLineHorizontal.data(), 2);
  o += 4;
  std::memcpy(o, callee.data(), callee.size());
  o += callee.size();
  if (count >= 1) {
    o[0] = '(';
    o[1] = '+';
    o[2] = tr.repeat_edit.b[1];
    o[3] = ')';
    o += 4;
  }
  rep.line_ptr = static_cast<unsigned>(o - rep.report_line.b) + 1;
  return true;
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
  // A composed line ends in a byte that is not a space: the name's last, the second of "─"
  // when the name is empty, or the marker's ")".
  if (compose_whole(tr, rep, t, source_name, tag_jump_sw, count))
    return show_and_write_first(rep, rep.line_ptr - 1);

  start_line(rep);
  if (tag_jump_sw == '1')
    append_tag_jump(rep, source_name,
                    tr.found_sw == '1' ? t.slot[tr.found_slot].link_line : cur.lvl_line);
  for (int i = 1; i < tr.cur_level; ++i) {
    append(rep, tr.level_tbl.row[i].lvl_mark.whole());
    append(rep, "   ");
  }
  append(rep, cur.lvl_mark.whole());
  append(rep, kLineHorizontal);
  append(rep, cur.lvl_callee.upto_space());

  if (count >= 1) {
    append(rep, "(+");
    if (tr.repeat_edit.b[0] != ' ') append(rep, {tr.repeat_edit.b, 1});
    append(rep, {tr.repeat_edit.b + 1, 1});
    append(rep, ")");
  }
  return show_and_write_line(rep);
}

}  // namespace zekra
