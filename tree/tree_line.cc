// Composition of a tree line from the level stack.
// Pieces go through the report line's append rule, which cuts the line at byte 150.
#include "tree/tree_line.h"

namespace zekra {

void append_tag_jump(ReportState& rep, const NameField& source_name, const Field<5>& line) {
  append(rep, source_name.upto_space());
  append(rep, " ");
  append(rep, line.whole());
  append(rep, "  ");
}

bool put_tree_line(TreeState& tr, ReportState& rep, const LinkTbl& t,
                   const NameField& source_name, char tag_jump_sw) {
  const LevelRow& cur = tr.level_tbl.row[tr.cur_level];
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

  const std::uint32_t count = digits_value(cur.lvl_count);
  if (count >= 1) {
    tr.repeat_edit.b[0] = ' ';
    tr.repeat_edit.b[1] = count > 9 ? '*' : cur.lvl_count.b[1];
    append(rep, "(+");
    if (tr.repeat_edit.b[0] != ' ') append(rep, {tr.repeat_edit.b, 1});
    append(rep, {tr.repeat_edit.b + 1, 1});
    append(rep, ")");
  }
  return show_and_write_line(rep);
}

}  // namespace zekra
