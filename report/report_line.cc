// Appending to and writing the report line.
// The cut at byte 150 is a plain byte cut: a two-byte character across it keeps its first byte.
#include "report/report_line.h"

#include <cstring>

#include "analysis/word_scan.h"

namespace zekra {
namespace {

// Shows all 150 bytes of the line; a console that cannot be written stops the report too.
bool show(ReportState& r) {
  if (!r.console->write(r.report_line.b, kReportLineWidth) || !r.console->write("\n", 1))
    r.file_failed = true;
  return !r.file_failed;
}

}  // namespace

void append_cut(ReportState& r, std::string_view piece) {
  if (r.line_ptr < 1 || r.line_ptr > kReportLineWidth) return;
  const std::size_t room = kReportLineWidth + 1 - r.line_ptr;
  const std::size_t n = piece.size() < room ? piece.size() : room;
  if (n == 0) return;
  std::memcpy(r.report_line.b + (r.line_ptr - 1), piece.data(), n);
  r.line_ptr += static_cast<unsigned>(n);
}

void append_tag_jump(ReportState& r, const NameField& source_name, const Field<5>& line) {
  char prefix[kTagJumpWidth];
  std::memset(prefix, ' ', sizeof prefix);
  append(r, {prefix, static_cast<std::size_t>(store_tag_jump(prefix, source_name, line) - prefix)});
}

bool write_line(ReportState& r) {
  if (r.file_failed) return false;
  // Trailing spaces go eight at a time; the first eight from the end that are not all spaces
  // give the last byte that is not one. Bytes before the last whole eight go one at a time.
  const char* b = r.report_line.b;
  std::size_t n = kReportLineWidth;
  for (; n >= words::kWordBytes; n -= words::kWordBytes) {
    const words::Word w = words::load(b + n - words::kWordBytes) ^ words::splat(' ');
    if (w == 0) continue;
    n += words::through_last_nonzero(w) - words::kWordBytes;
    break;
  }
  while (n > 0 && b[n - 1] == ' ') --n;
  return write_first(r, n);
}

bool write_first(ReportState& r, std::size_t n) {
  if (r.file_failed) return false;
  if (!r.report_sink->write(r.report_line.b, n) || !r.report_sink->write("\r\n", 2))
    r.file_failed = true;
  return !r.file_failed;
}

bool show_and_write_line(ReportState& r) {
  return show(r) && write_line(r);
}

bool show_and_write_first(ReportState& r, std::size_t n) {
  return show(r) && write_first(r, n);
}

}  // namespace zekra
