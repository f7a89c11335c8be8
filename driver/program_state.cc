// Starting values, the main line and the end of a run.
// The state is one static aggregate; nothing is allocated per source or per line.
#include "driver/program_state.h"

#include <new>
#include <string_view>

#include "driver/file_loop.h"
#include "platform/arguments.h"

namespace zekra {

void start_program(ProgramState& p) {
  start_command_line(p.cmd, p.hide_tbl);
  p.loop.source_name.fill();
  p.loop.source_path.len = 0;
  p.loop.report_path.len = 0;
  p.written.paths.clear();
  p.written.files.clear();
  p.loop.more_files_sw = '1';
  p.loop.first_search_sw = '1';
  p.reader.src_end_sw = '0';
  p.reader.src_line_no = 0;
  p.scan.cur_proc.fill();
  clear_link_tbl(p.link_tbl);
  p.report.interrupt_sw = '0';
  p.report.file_failed = false;
  p.report.report_sink = &p.report_file;
  p.report.console = &p.console;
  p.return_status = 0;
  p.ended = false;
}

void close_files(ProgramState& p) {
  if (p.source_file.is_open()) p.source_file.close();
  if (p.report_file.is_open()) p.report_file.abandon();
}

int end_run(ProgramState& p) {
  close_files(p);
  // Standard output that cannot be written is the one thing said on standard error.
  if (!p.console.flush() || p.console.failed()) {
    p.console.show_failure();
    p.return_status = 2;
  }
  return p.return_status;
}

int run_program(ProgramState& p, std::string_view command_text, bool version_only) {
  start_program(p);
  show_banner(p.console);
  if (version_only) return end_run(p);  // the banner is the version
  parse_command_line(p.cmd, p.hide_tbl, command_text, p.console);
  if (p.cmd.usage_sw == '0') process_files(p);
  return end_run(p);
}

int zekra_main(int argc, char** argv) {
  static ProgramState state;
  install_signal_handlers();
  start_console();
  char text[kCmdLineWidth];
  const std::size_t n = command_line_text(argc, argv, text, sizeof text);
  const bool version_only = argc == 2 && std::string_view(argv[1]) == "--version";
  try {
    return run_program(state, {text, n}, version_only);
  } catch (const std::bad_alloc&) {
    // No room for the names the target matches or for the run's own records: the report
    // being written is dropped (the one there stays as it was), what the console holds is
    // written out, and the run ends as on a report-file failure, the reason on standard
    // error. The message takes no memory of its own.
    state.report_file.abandon();
    state.console.flush();
    static constexpr char kNoMemory[] = "zekra: not enough memory\n";
    ErrorConsole().write(kNoMemory, sizeof kNoMemory - 1);
    return 2;
  }
}

}  // namespace zekra
