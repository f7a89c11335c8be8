// The per-file loop: every file that matches the target is found, opened, analysed,
// reported and closed in turn; the source and report paths are formed here.
#pragma once

#include "driver/getfname.h"
#include "driver/program_state.h"

namespace zekra {

// Forms source_path: the target's directory part and the whole name in search_result.
void form_source_path(FileLoop& f, const Field<kTargetWidth>& target_dir);

// Forms report_path: the source path up to the first "." of its name part (the whole path
// when the name has none), then ".ZKT".
void form_report_path(FileLoop& f, const Field<kTargetWidth>& target_dir);

// One step of the directory search: the next source_name, or more_files_sw "0", or the end.
void next_source(ProgramState& p);

// Runs the whole loop; returns when no further file matches or the run has ended.
void process_files(ProgramState& p);

}  // namespace zekra
