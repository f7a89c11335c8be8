// The report line: the one 150-byte record every report line is built in, the rule by
// which pieces are appended to it, the tag-jump prefix that starts root and tree lines, and
// the write that puts the line into the report file.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "analysis/link_table.h"

namespace zekra {

inline constexpr std::size_t kReportLineWidth = 150;

struct ReportState {
  Field<kReportLineWidth> report_line;  // the line being built
  unsigned line_ptr;                    // 1-based position of the next byte, 151 when full
  NameField last_root;                  // procedure of the root listed last
  std::uint16_t root_slot;              // slot considered as a root
  char interrupt_sw;                    // "1" once a tree stopped at the depth limit
  bool file_failed;                     // a write to the report file (or the console) failed
  ByteSink* report_sink;                // bound once: where report lines go
  ByteSink* console;                    // bound once: where messages and lines are shown
};

// Fills the line with spaces and sets line_ptr to 1.
inline void start_line(ReportState& r) {
  r.report_line.fill();
  r.line_ptr = 1;
}

// The append of a piece that does not fit whole, or with line_ptr out of its range.
void append_cut(ReportState& r, std::string_view piece);

// Copies piece from line_ptr on; what would go past byte 150 is dropped.
inline void append(ReportState& r, std::string_view piece) {
  if (r.line_ptr < 1 || r.line_ptr + piece.size() > kReportLineWidth + 1) {
    append_cut(r, piece);
    return;
  }
  if (!piece.empty()) std::memcpy(r.report_line.b + (r.line_ptr - 1), piece.data(), piece.size());
  r.line_ptr += static_cast<unsigned>(piece.size());
}

// The tag-jump prefix: source name, a space, five-digit line, two spaces; at most this wide.
inline constexpr std::size_t kTagJumpWidth = kNameWidth + 8;

// Stores the tag-jump prefix from o on, into bytes that are spaces already; returns its end.
inline char* store_tag_jump(char* o, const NameField& source_name, const Field<5>& line) {
  const std::string_view name = source_name.upto_space();
  std::memcpy(o, name.data(), name.size());
  std::memcpy(o + name.size() + 1, line.b, 5);
  return o + name.size() + 8;
}

// Appends the tag-jump prefix.
void append_tag_jump(ReportState& r, const NameField& source_name, const Field<5>& line);

// Writes the line without its trailing spaces and with CR LF; false once a write failed.
bool write_line(ReportState& r);

// Shows all 150 bytes of the line on the console, then writes it to the report; false once
// either has failed.
bool show_and_write_line(ReportState& r);

// write_line and show_and_write_line for a producer that knows that byte n is the last byte
// of the line that is not a space: the first n bytes are written without looking for it.
bool write_first(ReportState& r, std::size_t n);
bool show_and_write_first(ReportState& r, std::size_t n);

}  // namespace zekra
