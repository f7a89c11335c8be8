// The source reader: a byte stream cut into numbered 80-byte records, tabs expanded,
// column 1 blanked and comments that open and close within columns 1 to 72 removed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/field.h"
#include "io/byte_io.h"

namespace zekra {

inline constexpr std::size_t kSrcLineWidth = 80;  // one source record
inline constexpr std::size_t kSrcScanWidth = 72;  // the columns the analysis looks at
inline constexpr std::size_t kReadBufferSize = 1 << 16;
// The read buffer begins on a page boundary: the system copies a file's bytes several times
// faster into memory that begins where a page of the file does.
inline constexpr std::size_t kReadBufferAlign = 4096;

struct SrcReader {
  Field<kSrcLineWidth> src_line;  // the current prepared record
  std::size_t src_line_used;      // bytes of the record that came from the line; spaces follow
  std::uint64_t src_line_no;      // records read from the current source
  char src_end_sw;                // "1" once the end of the source is reached
  ByteSource* source;             // where the bytes come from
  alignas(kReadBufferAlign) char buf[kReadBufferSize];  // bytes read but not yet taken
  std::size_t pos;                                      // next byte of buf to take
  std::size_t len;                                      // bytes held in buf
  bool at_end;      // the source is exhausted, failed or met 0x1A
  bool line_start;  // pos is at the start of a line, not inside a long one
};

// Starts reading a new source: line number 0, end switch "0", nothing buffered.
void start_src_reader(SrcReader& r, ByteSource& source);

// Reads the next record into src_line and counts it, or sets src_end_sw to "1". The
// comments are left in place: the caller removes them (remove_comments) from the lines it
// goes on to analyse.
void read_src_record(SrcReader& r);

// Counts, without forming them, the buffered lines ahead that make one record each and
// hold no "LL" and no "OC" (so neither "CALL" nor "PROC"), as read_src_record would count
// them. Stops before the first line that may hold either, or that needs the record walk.
void pass_keyword_free_lines(SrcReader& r);

// Blanks every comment "/*...*/" that opens by column 68 and closes by column 72.
void remove_comments(Field<kSrcLineWidth>& line);

}  // namespace zekra
