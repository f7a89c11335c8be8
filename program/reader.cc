// Reading one source: margins, then the lines' text through the tokenizer into the blocks;
// a free-form source is one piece, any other is fed line by line within its margins.
#include "program/reader.h"

#include <functional>
#include <vector>

#include "program/blocks.h"
#include "program/lines.h"
#include "program/names.h"
#include "program/tokens.h"

namespace zekra::program {

ParsedSource read_source(std::string_view bytes, const MarginsSetting& setting,
                         std::vector<Diagnostic>& diagnostics) {
  const std::string_view text = cut_end_mark(bytes);
  const MarginsChoice choice = choose_margins(text, setting, diagnostics);
  NameTable names;
  SourceBuilder builder(names, diagnostics);
  Tokenizer tokenizer(names, builder);
  const Margins m = choice.margins;
  if (m.left <= 1 && m.right == 0) {
    // The whole line is text: the rest of the source is one piece, its line ends in it.
    tokenizer.feed(text.substr(choice.skip), choice.skip_lines + 1);
  } else {
    int line = choice.skip_lines;
    const char* const base = text.data();
    const std::size_t size = text.size();
    const char* const text_end = base + size;
    // Where the margins pass told each line's size and whether it holds a tab.
    const std::vector<std::uint8_t>& known = choice.lines;
    std::size_t known_at = choice.skip_lines;
    for (std::size_t at = choice.skip; at < size;) {
      std::string_view piece;
      const std::uint8_t k = known_at < known.size() ? known[known_at++] : kLongLine;
      if ((k & kLongLine) != kLongLine) {
        std::size_t len = k & kLongLine;
        const bool lf = at + len < size;
        const std::size_t next = at + len + (lf ? 1 : 0);
        if (lf && len > 0 && base[at + len - 1] == '\r') --len;
        const std::string_view bytes(base + at, len);
        piece = (k & kLineTab) != 0 ? text_within(bytes, m) : untabbed_text_within(bytes, m);
        at = next;
      } else {
        const Line l = line_at(text, at);
        at = l.next;
        piece = text_within(l.bytes, m);
      }
      ++line;
      // The lines are parts of the source's bytes, so the tokenizer may read on past each.
      const bool inside = std::less_equal<const char*>()(text.data(), piece.data()) &&
                          std::less_equal<const char*>()(piece.data() + piece.size(), text_end);
      tokenizer.feed(piece, line, inside ? text_end : nullptr);
    }
  }
  tokenizer.finish(diagnostics);
  ParsedSource out;
  out.margins = m;
  builder.finish(out);
  return out;
}

}  // namespace zekra::program
