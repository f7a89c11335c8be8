// Search, path forming, open and the per-file cycle, with the loop's console messages
// and exit statuses.
#include "driver/file_loop.h"

#include <cstring>
#include <string>

#include "report/write_report.h"

namespace zekra {
namespace {

constexpr std::string_view kReportExtension = ".ZKT";

void show_report_error(ProgramState& p) {
  std::string line = ">>>>> Report File Error : ";
  line += p.loop.report_path.upto_space();
  line += " (";
  line += p.report_file.reason();
  line += ")";
  show_line(p.console, line);
  p.return_status = 2;
  p.ended = true;
}

}  // namespace

void form_source_path(FileLoop& f, const Field<kTargetWidth>& target_dir) {
  const std::string_view dir = target_dir.upto_space();
  const std::string_view name = f.source_name.upto_space();
  char joined[kTargetWidth + kNameWidth];
  std::memcpy(joined, dir.data(), dir.size());
  if (!name.empty()) std::memcpy(joined + dir.size(), name.data(), name.size());
  f.source_path.set({joined, dir.size() + name.size()});
}

void form_report_path(FileLoop& f, const Field<kTargetWidth>& target_dir) {
  const std::string_view path = f.source_path.upto_space();
  // A "." in the directory part does not end the base: only the name's first "." does.
  const std::size_t dir_len = target_dir.upto_space().size();
  std::size_t base = path.size();
  if (dir_len < path.size()) {
    const std::size_t dot = path.find('.', dir_len);
    if (dot != std::string_view::npos) base = dot;
  }
  if (base > kReportPathWidth) base = kReportPathWidth;
  char joined[kReportPathWidth + kReportExtension.size()];
  std::memcpy(joined, path.data(), base);
  std::memcpy(joined + base, kReportExtension.data(), kReportExtension.size());
  f.report_path.set({joined, base + kReportExtension.size()});
}

void next_source(ProgramState& p) {
  FileLoop& f = p.loop;
  const std::string_view target = p.cmd.cmd_word_1.upto_space();
  std::memcpy(f.search_pattern, target.data(), target.size());
  f.search_pattern[target.size()] = '\0';
  if (f.first_search_sw == '1') {
    f.search_mode = '0';
    f.first_search_sw = '0';
  } else {
    f.search_mode = '1';
  }
  c_GETFNAME(f.search_pattern, &f.search_mode, f.search_result, &f.search_code);
  switch (f.search_code) {
    case '0': {
      const std::size_t n = std::strcspn(f.search_result, " ");
      f.source_name.set({f.search_result, n});
      break;
    }
    case '1':
      f.more_files_sw = '0';
      break;
    case '9':
      show_line(p.console, ">>>>> Tirget File not Found");
      p.return_status = 1;
      p.ended = true;
      break;
    default:
      show_line(p.console, ">>>>> error at c_getfname");
      p.return_status = 2;
      p.ended = true;
      break;
  }
}

void process_files(ProgramState& p) {
  FileLoop& f = p.loop;
  while (f.more_files_sw == '1' && !p.ended) {
    next_source(p);
    if (f.more_files_sw == '0' || p.ended) return;

    form_source_path(f, p.cmd.target_dir);
    char status[2];
    p.source_file.open(f.source_path.upto_space(), status);
    if (status[0] != '0' || status[1] != '0') {
      std::string line = " >>> Terget File is not OPEN (";
      line.append(status, 2);
      line += ")-";
      show_line(p.console, line);
      p.return_status = 2;
      continue;
    }
    form_report_path(f, p.cmd.target_dir);
    if (p.source_file.is_same_file(f.report_path.upto_space())) {
      std::string line = " >>> Report File would replace its source (";
      line += f.source_path.upto_space();
      line += ")-";
      show_line(p.console, line);
      p.source_file.close();
      p.return_status = 2;
      continue;
    }

    clear_link_tbl(p.link_tbl);
    start_src_reader(p.reader, p.source_file);
    p.scan.cur_proc.fill();
    scan_source(p.reader, p.scan, p.link_tbl, p.hide_tbl, p.console);

    if (!p.report_file.create(f.report_path.upto_space())) {
      show_report_error(p);
      return;
    }
    const bool written =
        write_report(p.report, p.tree, p.link_tbl, f.source_name, p.cmd.tag_jump_sw);
    p.source_file.close();
    if (!written) {
      p.report_file.abandon();
      show_report_error(p);
      return;
    }
    if (!p.report_file.close()) {
      show_report_error(p);
      return;
    }
  }
}

}  // namespace zekra
