// Reading one source: margins, then the lines' text through the tokenizer into the blocks;
// a free-form source is one piece, any other is fed line by line within its margins.
#include "program/reader.h"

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
    for (std::size_t at = choice.skip; at < text.size();) {
      const Line l = line_at(text, at);
      at = l.next;
      ++line;
      tokenizer.feed(text_within(l.bytes, m), line);
    }
  }
  tokenizer.finish(diagnostics);
  ParsedSource out;
  out.margins = m;
  builder.finish(out);
  return out;
}

}  // namespace zekra::program
