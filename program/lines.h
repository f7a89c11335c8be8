// Lines and margins of a source: the end-of-file mark, leading PROCESS lines, the choice of
// the columns read (fixed form, free form, carriage control) and the text of a line within them.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "program/diagnostic.h"
#include "program/model.h"
#include "program/reader.h"

namespace zekra::program {

// The bytes before a DOS end-of-file mark: a 0x1A followed by nothing but 0x1A, CR and LF.
std::string_view cut_end_mark(std::string_view bytes);

// What the margins decision found.
struct MarginsChoice {
  Margins margins;       // the columns to read
  std::size_t skip = 0;  // bytes of the leading PROCESS lines, which are not read
  int skip_lines = 0;    // how many lines those bytes hold
  // The text after them may begin inside a comment or string that the last of them opened.
  int open_line = 0;    // the line that opened it; 0 when none is open
  char open_quote = 0;  // the string's quote, or 0 for a comment
};

// Chooses the columns of a source (after cut_end_mark) as the setting says; the warnings of
// the fixed form go to diagnostics (source -1).
MarginsChoice choose_margins(std::string_view text, const MarginsSetting& setting,
                             std::vector<Diagnostic>& diagnostics);

// The bytes of one line (no line end) whose columns are within the margins; tabs advance to
// the next multiple of 8 columns.
std::string_view text_within(std::string_view line, Margins margins);

// text_within for a line whose first k (>= 1) bytes are tabs and that holds no other tab
// within the right margin: tab j takes the columns from 8j + 1 on, and byte k + n is in
// column 8k + 1 + n.
std::string_view within_after_tabs(std::string_view line, std::size_t k, Margins margins);

// text_within for a line known to hold no tab within the right margin: a byte is a column.
inline std::string_view untabbed_text_within(std::string_view line, Margins m) {
  const std::size_t size = line.size();
  const std::size_t limit = m.right == 0 ? size : static_cast<std::size_t>(m.right);
  const std::size_t begin = m.left > 1 ? static_cast<std::size_t>(m.left - 1) : 0;
  if (begin >= size) return {};
  const std::size_t end = limit < size ? limit : size;
  return line.substr(begin, end > begin ? end - begin : 0);
}

// Writes the text of each line within the margins to out, as text_within tells it for the
// line without its line end and without the spaces it ends with, each followed by its LF;
// returns the bytes written, at most text.size(). out has room for 16 bytes more, which may
// be written; or out is text.data() itself, and the copy takes the text's place. Read as one piece,
// the lines give the tokens, lines, comments and strings that they give read one by one: a line end
// ends a token as a piece's end does, and the text of a comment or string is not kept.
std::size_t lines_within_margins(std::string_view text, Margins margins, char* out);

// One line of text: its bytes without the line end, and where the next line begins.
struct Line {
  std::string_view bytes;  // the line, CR before LF dropped
  std::size_t next;        // offset of the next line (text size at the end)
};

inline Line line_at(std::string_view text, std::size_t at) {
  const char* begin = text.data() + at;
  const std::size_t left = text.size() - at;
  const void* lf = left ? std::memchr(begin, '\n', left) : nullptr;
  std::size_t len = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : left;
  const std::size_t next = at + len + (lf ? 1 : 0);
  if (lf && len > 0 && begin[len - 1] == '\r') --len;
  return {std::string_view(begin, len), next};
}

}  // namespace zekra::program
