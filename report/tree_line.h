// One line of the call tree: optional tag-jump prefix, ancestor columns, connector,
// the called name and the repeat marker, shown on the console and written to the report.
#pragma once

#include "report/expand_tree.h"

namespace zekra {

// Composes the line of row cur_level, shows it and writes it; false once the file failed.
bool put_tree_line(TreeState& tr, ReportState& rep, const LinkTbl& t, const NameField& source_name,
                   char tag_jump_sw);

}  // namespace zekra
