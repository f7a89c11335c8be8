// One statement's structure: its prefixes (condition prefixes and labels), its units (after
// IF ... THEN, ELSE, OTHERWISE, WHEN (...), ON ...), what its innermost unit is, and the
// names in it that may be calls or function references, the references written straight
// into their names' chains; and which statements are settled from their first tokens.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "program/names.h"
#include "program/tokens.h"

namespace zekra::program {

enum class StatementKind : std::uint8_t {
  kOther,         // anything else: assignments, CALL, RETURN, an empty statement ...
  kPreprocessor,  // first token '%'
  kHeading,       // PROC or PROCEDURE
  kBegin,         // BEGIN
  kPackage,       // PACKAGE
  kDo,            // DO, every form
  kSelect,        // SELECT
  kEnd,           // END [NAME]
  kEntry,         // ENTRY
  kDeclare,       // DCL or DECLARE
};

// The function references of every spelling of a source, in source order, each spelling's
// as a chain of chunks taken from arenas; a spelling's chunks grow with its references, so
// that a long chain is read from few places.
class ReferenceChains {
 public:
  // A function reference: its order and its line.
  struct Reference {
    std::uint32_t order;  // its place among the source's uses
    int line;             // the line of the name
  };
  // Some references of one spelling: this head, then room for `room` references.
  struct Chunk {
    Chunk* next;           // the chunk that goes on, null at the last
    std::uint32_t room;    // references the chunk holds
    std::uint32_t unused;  // pads the head to 16 bytes
    Reference* references() {
      return reinterpret_cast<Reference*>(reinterpret_cast<std::byte*>(this) + sizeof(Chunk));
    }
    const Reference* references() const {
      return reinterpret_cast<const Reference*>(reinterpret_cast<const std::byte*>(this) +
                                                sizeof(Chunk));
    }
  };
  // The references of one spelling, all chunks full but the last.
  struct Chain {
    Chunk* head = nullptr;      // first chunk, null for none
    Chunk* tail = nullptr;      // last chunk
    Reference* free = nullptr;  // where the last chunk's next reference goes
    Reference* end = nullptr;   // the end of the last chunk's room
    // How many references chunk c holds.
    std::uint32_t held(const Chunk* c) const {
      return c == tail ? static_cast<std::uint32_t>(free - c->references()) : c->room;
    }
  };

  // Room for the chains of a source's usual spellings, taken at once.
  ReferenceChains() { chains_.reserve(kFirstChains); }

  // Makes room for the chains of spellings below count.
  void cover(std::size_t count) {
    if (chains_.size() < count) chains_.resize(std::max(count, 2 * chains_.size()));
  }
  void add(std::uint32_t spelling, std::uint32_t order, int line) {
    Chain& r = chains_[spelling];
    // A new chunk when the last one is full, or there is none.
    if (r.free == r.end) [[unlikely]]
      add_chunk(r);
    *r.free++ = {order, line};
  }
  std::size_t size() const { return chains_.size(); }
  Chain& operator[](std::size_t spelling) { return chains_[spelling]; }
  const Chain& operator[](std::size_t spelling) const { return chains_[spelling]; }

 private:
  static constexpr std::size_t kFirstChains = 1024;   // chains reserved at first (32 KiB)
  static constexpr std::uint32_t kFirstRoom = 14;     // a spelling's first chunk: 128 bytes
  static constexpr std::uint32_t kLargestRoom = 510;  // at most 4 KiB a chunk
  static constexpr std::size_t kArenaBytes = std::size_t{64} * 1024;  // chunks are taken from these

  void add_chunk(Chain& r);
  void add_chunk_in_new_arena(Chain& r);
  // The room of the chunk that follows r's last one.
  static std::uint32_t next_room(const Chain& r) {
    return r.tail == nullptr ? kFirstRoom : std::min(2 * r.tail->room + 2, kLargestRoom);
  }
  static std::size_t chunk_bytes(std::uint32_t room) {
    return sizeof(Chunk) + room * sizeof(Reference);
  }
  // Takes r's next chunk from the last arena, which has room for it.
  void take_chunk(Chain& r) {
    const std::uint32_t room = next_room(r);
    const std::size_t bytes = chunk_bytes(room);
    // Arena bytes hold chunks as they are taken; every chunk size is a multiple of 8.
    Chunk* const c = reinterpret_cast<Chunk*>(arena_free_);
    arena_free_ += bytes;
    arena_left_ -= bytes;
    c->next = nullptr;
    c->room = room;
    if (r.head == nullptr)
      r.head = c;
    else
      r.tail->next = c;
    r.tail = c;
    r.free = c->references();
    r.end = r.free + room;
  }

  std::vector<Chain> chains_;                         // by spelling
  std::vector<std::unique_ptr<std::byte[]>> arenas_;  // where the chunks are
  std::byte* arena_free_ = nullptr;                   // the free bytes of the last arena
  std::size_t arena_left_ = 0;                        // how many
};

// A name a DCL statement declares.
struct DeclaredName {
  std::uint32_t token;  // index of the name token
  bool entry;           // its attributes hold ENTRY outside parentheses
};

// What analyse_statement finds; its vectors are reused from one statement to the next.
struct Statement {
  StatementKind kind = StatementKind::kOther;  // decided by the innermost unit
  std::vector<std::uint32_t> labels;           // label tokens of every unit, in order
  std::uint32_t keyword = 0;                   // the innermost unit's keyword token
  int end_name = -1;                           // END NAME: the name token, else -1
  std::vector<std::uint32_t> parameters;       // heading or ENTRY: the parameter name tokens
  bool main = false;                           // heading: OPTIONS(... MAIN ...)
  bool preprocessor_procedure = false;         // %NAME: PROC ...
  bool preprocessor_end = false;               // %END ...
  int call = -1;                               // CALL NAME: the name token, else -1
  std::uint32_t call_order = 0;                // the call's place among the source's uses
  std::vector<DeclaredName> declared;          // DCL: the names declared, in order
};

// Analyses one statement's tokens (the ';' not included), whose '(' tokens hold the index of
// their matching ')' in id (the token count when they have none), as the tokenizer sets it.
// Its uses are numbered on from next_use, which is left past the last: its names that may be
// function references go into chains as if declared nowhere, a call into out.
void analyse_statement(std::span<Token> tokens, const NameTable& names, ReferenceChains& chains,
                       std::uint32_t& next_use, Statement& out);

// What the first tokens of a statement tell of it.
enum class Settled : std::uint8_t {
  kNotYet,    // more tokens are needed
  kGathered,  // its tokens are all needed: it is analysed at its end
  kStreamed,  // it is an assignment, a CALL or a statement of no kind of its own, and every
              // name after the tokens read is a reference unless right after '.' or '->'
};

// The keywords of the statements that need all their tokens: a heading, a block or group,
// END, ENTRY or a declaration.
inline constexpr std::uint32_t kGatheredWords =
    1u << kwProc | 1u << kwProcedure | 1u << kwBegin | 1u << kwPackage | 1u << kwDo |
    1u << kwSelect | 1u << kwEnd | 1u << kwEntry | 1u << kwDcl | 1u << kwDeclare;
static_assert(kKeywordCount <= 32);

// Whether a body's first name, followed by another name, makes a statement that needs all
// its tokens.
constexpr bool gathered_first_word(std::uint32_t folded) {
  return folded < 32 && ((kGatheredWords >> folded) & 1u) != 0;
}

// Whether a body's first name, followed by anything but '=', ':' and '(', leaves every later
// name of the statement a reference: it is no keyword that analyse_statement treats apart.
constexpr bool plain_first_word(std::uint32_t folded) {
  constexpr std::uint32_t kApart = kGatheredWords | 1u << kwIf | 1u << kwElse | 1u << kwOtherwise |
                                   1u << kwOther | 1u << kwWhen | 1u << kwOn | 1u << kwCall |
                                   1u << kwGoto | 1u << kwGo;
  return folded >= 32 || ((kApart >> folded) & 1u) == 0;
}

// Reads the n tokens of a statement so far (matched '(' hold their ')' in id, others 0) from
// where s says on, as analyse_statement would read them; s tells what was found.
Settled settle_early(const Token* tokens, std::uint32_t n, const NameTable& names, Settling& s);
// Writes the references of the ranges of s (IF conditions, WHEN lists), numbered from order
// on, which is left past them; the chains cover every spelling.
void emit_ranges(const Token* t, const Settling& s, ReferenceChains& chains, std::uint32_t& order);
// For a statement streamed after its n tokens t, with chains covering every spelling: writes
// their references and its call as analyse_statement would, numbered on from
// target.next_use, which is left past them; out tells the call.
void start_stream(const Token* t, std::uint32_t n, const Settling& s, ReferenceTarget& target,
                  StreamedStatement& out);

}  // namespace zekra::program
