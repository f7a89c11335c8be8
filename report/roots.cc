// Role marking, the root loop and the root line.
// Whether a procedure is called is answered by the link table's callee index.
#include "report/roots.h"

namespace zekra {
namespace {

// "メインのみ（ＣＡＬＬ無し）" (main only, no CALL)
constexpr std::string_view kMainOnly =
    "\x83\x81\x83\x43\x83\x93\x82\xCC\x82\xDD\x81\x69\x82\x62\x82\x60\x82\x6B\x82\x6B\x96\xB3"
    "\x82\xB5\x81\x6A";

}  // namespace

void put_root(ReportState& rep, TreeState& tr, const LinkTbl& t, const NameField& source_name,
              char tag_jump_sw) {
  const LinkSlot& root = t.slot[rep.root_slot];
  tr.cur_level = 1;
  start_line(rep);
  if (tag_jump_sw == '1') append_tag_jump(rep, source_name, root.link_line);
  append(rep, root.link_proc.whole());
  if (!show_and_write_line(rep)) return;

  const int n = rep.root_slot + 1;
  // The next slot holds the root's first call only if it has the same procedure name. After the
  // last record it is the end marker, which matches no root.
  if (!(t.slot[n].link_proc == rep.last_root)) {
    show_line(*rep.console, kMainOnly);
    return;
  }
  fill_row(tr.level_tbl.row[1], t, n);
  expand_tree(tr, rep, t, source_name, tag_jump_sw);
}

void list_roots(ReportState& rep, TreeState& tr, LinkTbl& t, const NameField& source_name,
                char tag_jump_sw) {
  const int used = link_used_value(t);
  // The end marker counts in used and has the same bytes as procedure and callee, so it gets 'S'
  // and is not listed.
  for (int i = 1; i <= used; ++i)
    t.slot[i].link_role = is_called(t, t.slot[i].link_proc) ? 'S' : 'M';

  rep.last_root.fill('\0');
  rep.interrupt_sw = '0';
  for (int s = 1; s <= used; ++s) {
    // put_root returns nothing; a failed write shows here only through file_failed.
    if (rep.interrupt_sw == '1' || rep.file_failed) return;
    const LinkSlot& slot = t.slot[s];
    // Skips the further records of a root's run. For roots A, B, A the second A is listed again,
    // as last_root is B by then.
    if (slot.link_role == 'M' && !(slot.link_proc == rep.last_root)) {
      rep.last_root = slot.link_proc;
      rep.root_slot = static_cast<std::uint16_t>(s);
      put_root(rep, tr, t, source_name, tag_jump_sw);
    }
  }
}

}  // namespace zekra
