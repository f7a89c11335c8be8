// The call-tree expansion: a depth-first walk of the link table below one root, with the
// path from the root to the current call kept in a small stack of levels.
#pragma once

#include <cstdint>
#include <string_view>

#include "analysis/link_table.h"
#include "report/report_line.h"

namespace zekra {

inline constexpr int kLevelRows = 100;  // room in the stack
inline constexpr int kDepthLimit = 20;  // deepest level drawn below a root

// The connectors, two bytes each in Shift-JIS.
inline constexpr std::string_view kLineHorizontal = "\x84\x9F";  // "─"
inline constexpr std::string_view kLineVertical = "\x84\xA0";    // "│"
inline constexpr std::string_view kLineLast = "\x84\xA4";        // "└"
inline constexpr std::string_view kLineBranch = "\x84\xA5";      // "├"

// One level of the path: the call shown at that depth.
struct LevelRow {
  std::uint16_t lvl_slot;  // slot of the call record shown at this level
  NameField lvl_proc;      // the calling procedure
  NameField lvl_callee;    // the procedure called
  Field<2> lvl_mark;       // "├" or "└" while drawn, then "│" or two spaces
  Field<5> lvl_line;       // source line of the first such CALL
  Field<2> lvl_count;      // further calls of the same name by the same procedure
};

struct LevelTbl {
  LevelRow row[kLevelRows + 1];  // rows 1 to 100; row 0 is not used
};

struct TreeState {
  LevelTbl level_tbl;        // the path from the root to the current call
  std::uint16_t cur_level;   // current row, 1 to 20 while lines are drawn
  char found_sw;             // "1" when the current callee is declared in this source
  std::uint16_t found_slot;  // its declaration record, while found_sw is "1"
  Field<2> repeat_edit;      // the repeat count as shown
};

// Sets the row's mark: "├" when the next slot is a further call of the same procedure.
void set_sibling_mark(LevelRow& row, const LinkTbl& t);

// Fills a row from the call record in slot s, mark included.
void fill_row(LevelRow& row, const LinkTbl& t, int s);

// Draws the tree below the root whose first call is in row 1; stops with the depth-limit
// message and interrupt_sw "1" below level 20, or early when the report file fails.
void expand_tree(TreeState& tr, ReportState& rep, const LinkTbl& t, const NameField& source_name,
                 char tag_jump_sw);

}  // namespace zekra
