// The program-wide state: every record and switch of a run, in one aggregate that lives
// from start to end, and the main line that drives it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "analysis/link_table.h"
#include "analysis/source_reader.h"
#include "analysis/statement_scan.h"
#include "driver/command_line.h"
#include "driver/getfname.h"
#include "platform/console.h"
#include "platform/file_id.h"
#include "platform/files.h"
#include "report/expand_tree.h"
#include "report/report_line.h"

namespace zekra {

// Room for the whole directory part and the whole found name, and for ".ZKT" after them.
inline constexpr std::size_t kSourcePathWidth = kTargetWidth + kSearchResultSize;
inline constexpr std::size_t kReportPathWidth = kSourcePathWidth + 4;

// A path as it is handed to the operating system: whole, spaces included, never cut.
template <std::size_t N>
struct PathField {
  char b[N];        // the path's bytes
  std::size_t len;  // how many of them the path has

  std::string_view text() const { return {b, len}; }
};

// The fields of the per-file loop and its search.
struct FileLoop {
  char search_pattern[kSearchPatternSize];  // the target up to its first space, NUL-ended
  char search_mode;                         // "0" first match, "1" next
  char search_result[kSearchResultSize];    // the found name, NUL-ended
  char search_code;                         // "0" found, "1" no more, "9" none
  NameField source_name;                    // the found name up to a space, cut to 32 bytes
  PathField<kSourcePathWidth> source_path;  // directory part and the whole found name
  PathField<kReportPathWidth> report_path;  // source path with ".ZKT" for its extension
  char more_files_sw;                       // "0" once the search has no further file
  char first_search_sw;                     // "1" until the first search is made
};

// The reports this run has written, so that a later source of the run never replaces one.
// It grows by one entry per report, not per line.
struct WrittenReports {
  std::unordered_set<std::string> paths;         // their paths, as formed
  std::unordered_set<FileId, FileIdHash> files;  // the files on disk they became
};

// Everything of a run lives in ProgramState, one static aggregate made in zekra_main, with
// three kinds of exception, each kept where it is because something outside the state must
// reach it or outlive it:
// - the search list of c_GETFNAME (driver/getfname.cc): the external routine takes only its
//   four arguments and keeps the list of matches from one call to the next itself;
// - the temporary report's name (platform/files.cc): the signal handler, and on Windows the
//   console event handler on a thread of its own, has no argument by which to find the state;
//   the two share it through an atomic flag. The temporary names' serial number is there too;
// - the console's buffer and its terminal flag (platform/console_*.cc): standard output is
//   the C library's stream and is written out at the process's exit, after every object of
//   the program has ended, so its buffer lives as long as the process.
struct ProgramState {
  CommandLine cmd;             // the run's settings
  HideTbl hide_tbl;            // the procedures left out
  FileLoop loop;               // the current source and its report
  SrcReader reader;            // the source reader
  ScanState scan;              // statement recognition
  WrittenReports written;      // the reports of this run so far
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

// Ends the run: closes what is open, writes out the console and returns the exit status,
// 2 when the console could not be written.
int end_run(ProgramState& p);

// The whole run for the given command-line text; returns the exit status. With version_only
// (the one argument --version) the banner is all it shows.
int run_program(ProgramState& p, std::string_view command_text, bool version_only = false);

// The process entry: takes the platform's command line and runs the program.
int zekra_main(int argc, char** argv);

}  // namespace zekra
