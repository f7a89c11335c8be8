// The roots of a report: procedures that no record calls, listed in table order,
// each with its root line and then its call tree.
#pragma once

#include "report/expand_tree.h"
#include "report/report_line.h"

namespace zekra {

// Marks every slot up to the end marker "M" (nobody calls it) or "S", then lists the roots.
void list_roots(ReportState& rep, TreeState& tr, LinkTbl& t, const NameField& source_name,
                char tag_jump_sw);

// Writes the root line of slot root_slot, then its main-only note or its tree.
void put_root(ReportState& rep, TreeState& tr, const LinkTbl& t, const NameField& source_name,
              char tag_jump_sw);

}  // namespace zekra
