// One line of the call tree: optional tag-jump prefix, ancestor columns, connector,
// the called name and the repeat marker, shown on the console and written to the report.
#pragma once

#include "tree/expand_tree.h"

namespace zekra {

// Appends the tag-jump prefix: source name, a space, five-digit line, two spaces.
void append_tag_jump(ReportState& rep, const NameField& source_name, const Field<5>& line);

// Composes the line of row cur_level, shows it and writes it; false once the file failed.
bool put_tree_line(TreeState& tr, ReportState& rep, const LinkTbl& t, const NameField& source_name,
                   char tag_jump_sw);

}  // namespace zekra
