// The report stage of one source: the link-table usage on the console, the heading line,
// the end marker and the roots with their trees.
#pragma once

#include "report/roots.h"

namespace zekra {

// Writes the whole report of the analysed source into the bound report file.
// False when a write to the report file failed; the caller ends the run.
bool write_report(ReportState& rep, TreeState& tr, LinkTbl& t, const NameField& source_name,
                  char tag_jump_sw);

}  // namespace zekra
