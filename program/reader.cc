// Reading one source: margins, then the lines' text through the tokenizer into the blocks;
// a free-form source is one piece, any other a copy of its lines' text within the margins,
// one piece too.
#include "program/reader.h"

#include <cstring>
#include <memory>
#include <vector>

#include "program/blocks.h"
#include "program/lines.h"
#include "program/names.h"
#include "program/tokens.h"

namespace zekra::program {

namespace {

// Bytes after a source's copy that the tokenizer may read a word at a time (and at least
// the 16 that lines_within_margins may write past it).
constexpr std::size_t kReadable = 16;
// The most room a thread's copy of a source keeps between sources.
constexpr std::size_t kKeptRoom = std::size_t{256} << 10;

// A buffer whose bytes are not set when it grows.
struct Copy {
  std::unique_ptr<char[]> bytes;  // the buffer
  std::size_t room = 0;           // its size
  char* room_for(std::size_t n) {
    if (n > room) {
      bytes.reset(new char[n]);
      room = n;
    }
    return bytes.get();
  }
};

}  // namespace

namespace {

// Reads bytes; with writable (bytes.data() itself, room bytes there), the copy within margins
// goes over them when they have room for it.
ParsedSource read_text(std::string_view bytes, char* writable, std::size_t room,
                       const MarginsSetting& setting, std::vector<Diagnostic>& diagnostics) {
  const std::string_view text = cut_end_mark(bytes);
  const MarginsChoice choice = choose_margins(text, setting, diagnostics);
  NameTable names;
  SourceBuilder builder(names, diagnostics);
  Tokenizer tokenizer(names, builder);
  const Margins m = choice.margins;
  // The whole line is text: the rest of the source is one piece, its line ends in it.
  std::string_view piece = text.substr(choice.skip);
  const char* readable = nullptr;
  // Within margins, the rest's lines are copied as far as they lie within them, and read as one
  // piece too. The copy takes the place of the bytes when they may be written, else it is the
  // thread's own and keeps its room for the next source.
  thread_local Copy within;
  // What was read is copied out of the text by the end; a large copy is let go then, also
  // when the source stops part-way (memory ran out).
  struct LetGoLarge {
    ~LetGoLarge() {
      if (within.room > kKeptRoom) within = Copy();
    }
  } const let_go_large;
  if (m.left > 1 || m.right != 0) {
    const bool over = writable != nullptr && room >= text.size() + kReadable;
    char* const copy = over ? writable + choice.skip : within.room_for(piece.size() + kReadable);
    const std::size_t n = lines_within_margins(piece, m, copy);
    std::memset(copy + n, ' ', kReadable);
    piece = std::string_view(copy, n);
    readable = copy + n + kReadable;
  }
  if (choice.open_line != 0) tokenizer.begin_inside(choice.open_quote, choice.open_line);
  tokenizer.feed(piece, choice.skip_lines + 1, readable);
  tokenizer.finish(diagnostics);
  ParsedSource out;
  out.margins = m;
  builder.finish(out);
  return out;
}

}  // namespace

ParsedSource read_source(std::string_view bytes, const MarginsSetting& setting,
                         std::vector<Diagnostic>& diagnostics) {
  return read_text(bytes, nullptr, 0, setting, diagnostics);
}

ParsedSource read_source(char* bytes, std::size_t size, std::size_t room,
                         const MarginsSetting& setting, std::vector<Diagnostic>& diagnostics) {
  return read_text(std::string_view(bytes, size), bytes, room, setting, diagnostics);
}

}  // namespace zekra::program
