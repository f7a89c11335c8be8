// The five steps of the expansion: line, descent, next sibling, back up, depth limit.
// The tree is never built in memory; the walk relies on the link table's order alone.
#include "report/expand_tree.h"

#include "report/tree_line.h"

namespace zekra {
namespace {

constexpr std::string_view kDepthMessage1 = " Interrupted this process.";
constexpr std::string_view kDepthMessage2 = " Because this program exceed";
constexpr std::string_view kDepthMessage3 = " the hierarchical depth limit (max 20).";

}  // namespace

void set_sibling_mark(LevelRow& row, const LinkTbl& t) {
  // Slot 1002 is always free, so the slot after the last one never matches.
  row.lvl_mark.set(t.slot[row.lvl_slot + 1].link_proc == row.lvl_proc ? kLineBranch : kLineLast);
}

void fill_row(LevelRow& row, const LinkTbl& t, int s) {
  const LinkSlot& slot = t.slot[s];
  row.lvl_slot = static_cast<std::uint16_t>(s);
  row.lvl_proc = slot.link_proc;
  row.lvl_callee = slot.link_callee;
  row.lvl_line = slot.link_line;
  row.lvl_count = slot.link_count;
  set_sibling_mark(row, t);
}

void expand_tree(TreeState& tr, ReportState& rep, const LinkTbl& t, const NameField& source_name,
                 char tag_jump_sw) {
  for (;;) {
    // Line step: look the callee up, then draw its line.
    LevelRow& row = tr.level_tbl.row[tr.cur_level];
    const int found = find_callee_declaration(t, row.lvl_slot);
    tr.found_sw = found != 0 ? '1' : '0';
    tr.found_slot = static_cast<std::uint16_t>(found);
    if (!put_tree_line(tr, rep, t, source_name, tag_jump_sw)) return;

    // Descent: a declared callee whose declaration is followed by a call of its own.
    if (found != 0 && t.slot[found + 1].link_proc == t.slot[found].link_proc) {
      row.lvl_mark.set(row.lvl_mark.whole() == kLineBranch ? kLineVertical : "  ");
      ++tr.cur_level;
      if (tr.cur_level > kDepthLimit) {
        rep.console->write(kDepthMessage1.data(), kDepthMessage1.size());
        rep.console->write(kDepthMessage2.data(), kDepthMessage2.size());
        show_line(*rep.console, kDepthMessage3);
        rep.interrupt_sw = '1';
        return;
      }
      fill_row(tr.level_tbl.row[tr.cur_level], t, found + 1);
      continue;
    }

    // Next sibling at this level, or back up until a level has one.
    for (;;) {
      LevelRow& r = tr.level_tbl.row[tr.cur_level];
      const int next = r.lvl_slot + 1;
      if (t.slot[next].link_proc == r.lvl_proc) {
        fill_row(r, t, next);
        break;
      }
      if (--tr.cur_level < 1) return;
    }
  }
}

}  // namespace zekra
