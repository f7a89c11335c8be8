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
  line += p.loop.report_path.text();
  line += " (";
  line += p.report_file.reason();
  line += ")";
  show_line(p.console, line);
  p.return_status = 2;
  p.ended = true;
}

// Shows why the open source is passed over, closes it, and goes on with a status of 2.
void skip_source(ProgramState& p, std::string_view why, std::string_view path) {
  std::string line(why);
  line += path;
  line += ")-";
  show_line(p.console, line);
  p.source_file.close();
  p.return_status = 2;
}

// True when path, of which there tells, is one this run wrote a report to: the same bytes,
// or the same file.
bool already_written(const WrittenReports& w, std::string_view path, const FileInfo& there) {
  if (w.paths.empty()) return false;
  if (w.paths.count(std::string(path)) != 0) return true;
  return there.has_id && w.files.count(there.id) != 0;
}

// Notes the report just put at path, and the file it is there.
void note_written(WrittenReports& w, std::string_view path, const ReportFile& report) {
  w.paths.emplace(path);
  FileId id;
  if (report.placed(id)) w.files.insert(id);
}

}  // namespace

void form_source_path(FileLoop& f, const Field<kTargetWidth>& target_dir) {
  const std::string_view dir = target_dir.upto_space();
  const std::size_t name = std::strlen(f.search_result);
  std::memcpy(f.source_path.b, dir.data(), dir.size());
  std::memcpy(f.source_path.b + dir.size(), f.search_result, name);
  f.source_path.len = dir.size() + name;
}

void form_report_path(FileLoop& f, const Field<kTargetWidth>& target_dir) {
  const std::string_view path = f.source_path.text();
  // A "." in the directory part does not end the base: only the name's first "." does.
  const std::size_t dir_len = target_dir.upto_space().size();
  std::size_t base = path.size();
  if (dir_len < path.size()) {
    const std::size_t dot = path.find('.', dir_len);
    if (dot != std::string_view::npos) base = dot;
  }
  std::memcpy(f.report_path.b, path.data(), base);
  std::memcpy(f.report_path.b + base, kReportExtension.data(), kReportExtension.size());
  f.report_path.len = base + kReportExtension.size();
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
  // A console that cannot be written ends the run before the next step; end_run says why.
  while (f.more_files_sw == '1' && !p.ended && !p.console.failed()) {
    next_source(p);
    if (f.more_files_sw == '0' || p.ended) return;

    form_source_path(f, p.cmd.target_dir);
    char status[2];
    p.source_file.open(f.source_path.text(), status);
    if (status[0] != '0' || status[1] != '0') {
      std::string line = " >>> Terget File is not OPEN (";
      line.append(status, 2);
      line += ")-";
      show_line(p.console, line);
      p.return_status = 2;
      continue;
    }
    form_report_path(f, p.cmd.target_dir);
    // One look at the report path serves every check below and the report's own.
    FileInfo report_there;
    file_info_of(f.report_path.text(), report_there);
    if (p.source_file.is_same_file(f.report_path.text(), report_there)) {
      skip_source(p, " >>> Report File would replace its source (", f.source_path.text());
      continue;
    }
    if (already_written(p.written, f.report_path.text(), report_there)) {
      skip_source(p, " >>> Report File already written in this run (", f.report_path.text());
      continue;
    }

    clear_link_tbl(p.link_tbl);
    start_src_reader(p.reader, p.source_file);
    p.scan.cur_proc.fill();
    scan_source(p.reader, p.scan, p.link_tbl, p.hide_tbl, p.console);

    if (!p.report_file.create(f.report_path.text(), report_there)) {
      show_report_error(p);
      return;
    }
    const bool written =
        write_report(p.report, p.tree, p.link_tbl, f.source_name, p.cmd.tag_jump_sw);
    p.source_file.close();
    if (p.console.failed()) {
      p.report_file.abandon();
      p.ended = true;
      return;
    }
    if (!written) {
      p.report_file.abandon();
      show_report_error(p);
      return;
    }
    if (!p.report_file.close()) {
      show_report_error(p);
      return;
    }
    note_written(p.written, f.report_path.text(), p.report_file);
  }
}

}  // namespace zekra
