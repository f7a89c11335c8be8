// The program-wide state: every record and switch of a run, in one aggregate that lives
// from start to end, and the main line that drives it.
#pragma once

#include <cstdint>

#include "analysis/link_table.h"
#include "analysis/source_reader.h"
#include "analysis/statement_scan.h"
#include "driver/command_line.h"
#include "driver/getfname.h"
#include "platform/console.h"
#include "platform/files.h"
#include "report/report_line.h"
#include "report/expand_tree.h"

namespace zekra {

inline constexpr std::size_t kSourcePathWidth = 33;
inline constexpr std::size_t kReportPathWidth = 32;

// The fields of the per-file loop and its search.
struct FileLoop {
  char search_pattern[kSearchPatternSize];  // the target up to its first space, NUL-ended
  char search_mode;                         // "0" first match, "1" next
  char search_result[kSearchResultSize];    // the found name, NUL-ended
  char search_code;                         // "0" found, "1" no more, "9" none
  NameField source_name;                    // the found name, cut to 32 bytes
  Field<kSourcePathWidth> source_path;      // directory part and name
  Field<kReportPathWidth> report_path;      // source path with ".ZKT" for its extension
  char more_files_sw;                       // "0" once the search has no further file
  char first_search_sw;                     // "1" until the first search is made
};

struct ProgramState {
  CommandLine cmd;             // the run's settings
  HideTbl hide_tbl;            // the procedures left out
  FileLoop loop;               // the current source and its report
  SrcReader reader;            // the source reader
  ScanState scan;              // statement recognition
  LinkTbl link_tbl;            // the current source's records
  ReportState report;          // the report line and the roots
  TreeState tree;              // the call-tree expansion
  SourceFile source_file;      // the open source
  ReportFile report_file;      // the report being written
  Console console;             // standard output
  std::int32_t return_status;  // the exit status of the run
  bool ended;                  // the run has been ended early; nothing more is done
};

// Gives every field and switch its starting value and binds the files and the console.
void start_program(ProgramState& p);

// Closes the source and abandons an unfinished report, if either is open.
void close_files(ProgramState& p);

// Ends the run: closes what is open, writes out the console and returns the exit status.
int end_run(ProgramState& p);

// The whole run for the given command-line text; returns the exit status.
int run_program(ProgramState& p, std::string_view command_text);

// The process entry: takes the platform's command line and runs the program.
int zekra_main(int argc, char** argv);

}  // namespace zekra
