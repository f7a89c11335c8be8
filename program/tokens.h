// Tokens of a source: names, numbers, strings and one-byte operators, with comments passed
// over, gathered into statements (up to and including the next ';'), or streamed.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "program/diagnostic.h"
#include "program/names.h"

namespace zekra::program {

enum class TokenKind : std::uint8_t { kName, kNumber, kString, kOperator };

// One token of a statement.
struct Token {
  const char* text;    // its first byte in the source
  std::uint32_t size;  // its length in bytes
  int line;            // the line it begins on
  std::uint32_t id;    // name: spelling number; '(': index of the matching ')', else the count
  TokenKind kind;      // what it is
  char op;             // operator: its byte; other kinds: 0
};

// Whether a name follows '.' or '->', given the bytes of the two tokens before it (0 for none
// or no operator): then it is qualified, a member, and no reference of its own.
constexpr bool after_qualifier(char before, char two_before) {
  return before == '.' || (before == '>' && two_before == '-');
}

class ReferenceChains;

// Where the references of a statement settled early go: kept by the statement sink, which
// the tokenizer then hands only a StreamedStatement at the statement's end.
struct ReferenceTarget {
  ReferenceChains* chains = nullptr;  // every spelling's references
  std::uint32_t next_use = 0;         // the order of the next use
  bool open = true;                   // the next statement may be settled early
  // The sink's last runs of uses are those in force: a streamed statement without a call
  // changes nothing there, and need not be handed over.
  bool runs_current = false;
};

// A statement whose every further name was a reference once its first tokens were read
// (see settle_early): what the sink needs of it, its references being in the chains.
struct StreamedStatement {
  std::uint32_t first_use = 0;   // the order of its first use
  bool call = false;             // a CALL NAME
  std::uint32_t callee = 0;      // CALL NAME: the name's spelling
  std::uint32_t call_order = 0;  // its order
  int call_line = 0;             // the line of CALL
};

// How far the first tokens of a statement have been read to settle it early.
struct Settling {
  enum class Phase : std::uint8_t {
    kUnit,       // a unit (its prefixes first) begins at unit
    kCondition,  // an IF's condition, from condition; at is the next token to look at
    kOnList,     // an ON's condition names: the next one is looked for at at
    kOnEnd,      // past an ON's condition names, at at: SNAP, SYSTEM or the unit
  };
  Phase phase = Phase::kUnit;  // what is being read
  // When to read on: once the statement has this many tokens; 0 for once the '(' at paren
  // is closed and one token more has come, or, in a condition, at a THEN outside parentheses.
  std::uint32_t wake = 0;
  std::uint32_t paren = 0;      // the '(' waited for
  std::uint32_t unit = 0;       // the unit's first token
  std::uint32_t at = 0;         // the next token of a condition or an ON
  std::uint32_t depth = 0;      // condition: the parentheses open in it
  std::uint32_t condition = 0;  // condition: its first token
  // Tokens [first, second) before the current unit whose names are references (IF conditions,
  // the lists after WHEN), in order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
  std::uint32_t from = 0;     // streamed: the first token whose names are references
  int call = -1;              // streamed CALL NAME: the name's token, else -1
  std::uint32_t keyword = 0;  // streamed CALL NAME: the CALL's token
};

// Receives each statement's tokens (the ';' not included), each '(' matched with its ')'.
class StatementSink {
 public:
  virtual void statement(std::span<Token> tokens) = 0;
  // Where references go when statements may be settled early; null when they may not, and
  // then every statement comes to statement().
  virtual ReferenceTarget* reference_target() { return nullptr; }
  // A statement settled early, at its end; only a sink with a reference target gets these.
  virtual void streamed(const StreamedStatement&) {}

 protected:
  ~StatementSink() = default;
};

// Splits text into tokens and statements. Text comes in pieces: each piece ends a line, or
// holds line ends itself (LF), which then count lines; comments and strings run on from one
// piece to the next. With a sink that gives a reference target, a statement whose first
// tokens show that every later name is a reference keeps no further token: its names go
// into the chains as they are met, and the sink gets only a StreamedStatement. An IF's
// condition is streamed the same way up to its THEN: of it the sink sees IF and THEN alone.
class Tokenizer {
 public:
  Tokenizer(NameTable& names, StatementSink& sink)
      : names_(names),
        sink_(sink),
        target_(sink.reference_target()),
        tokens_(std::make_unique_for_overwrite<Token[]>(256)),
        room_(256) {
    begin_statement();
  }

  // Reads one piece that begins on line `line`; returns the line it ends on. The bytes after
  // the piece up to readable (when given) may be read, never taken as text: a caller whose
  // pieces are parts of one buffer lets names near a piece's end be read a word at a time.
  int feed(std::string_view piece, int line, const char* readable = nullptr);
  // The text fed next begins inside a comment (quote 0) or a string of that quote, which was
  // opened on line.
  void begin_inside(char quote, int line) {
    state_ = quote == 0 ? State::kComment : State::kString;
    quote_ = quote;
    open_line_ = line;
  }
  // Hands over the last statement and reports a comment or string left open.
  void finish(std::vector<Diagnostic>& diagnostics);

 private:
  enum class State : std::uint8_t { kCode, kComment, kString };
  enum class Mode : std::uint8_t {
    kDeciding,   // tokens gathered, the first ones read after each to settle the statement
    kGathering,  // tokens gathered for the sink to analyse at the statement's end
    kThen,       // deciding, at an IF's condition: read again at THEN outside parentheses
    kStreaming,  // settled: each further name is a reference, written into the chains
    kCondition,  // an IF's condition, its names written into the chains as references up to
                 // THEN outside parentheses; of its tokens only IF and THEN are kept
  };

  void hand_over() {
    // The uses of a streamed condition are made where the statement begins, before the
    // sink reads the rest.
    if (condition_streamed_ && !target_->runs_current) {
      StreamedStatement condition;
      condition.first_use = first_use_;
      sink_.streamed(condition);
    }
    for (std::uint32_t open : open_parens_) tokens_[open].id = static_cast<std::uint32_t>(count_);
    open_parens_.clear();
    sink_.statement(std::span<Token>(tokens_.get(), count_));
    count_ = 0;
    begin_statement();
  }
  // A statement that ends within a streamed condition: an IF without THEN, no more.
  void hand_over_condition() {
    streamed_.first_use = first_use_;
    streamed_.call = false;
    hand_over_streamed();
  }
  void hand_over_streamed() {
    if (streamed_.call || !target_->runs_current) sink_.streamed(streamed_);
    count_ = 0;
    begin_statement();
  }
  void begin_statement() {
    mode_ = target_ != nullptr && target_->open ? Mode::kDeciding : Mode::kGathering;
    settling_.phase = Settling::Phase::kUnit;
    settling_.unit = 0;
    settling_.wake = 2;
    settling_.ranges.clear();
    condition_streamed_ = false;
  }

  // Makes the chains cover every spelling so far; returns how many they cover.
  std::size_t cover_chains();
  // Doubles the room for tokens, those in it kept; returns where they are now.
  Token* more_room();
  // Reads the statement's n tokens so far to settle it; when it is streamed from here on,
  // their references are written and before_ and two_before_ set.
  Mode settle(std::uint32_t n);
  // The THEN of an IF's condition is token k: the unit after it begins.
  Mode then_at(std::size_t k);

  NameTable& names_;                        // numbers the names
  StatementSink& sink_;                     // receives the statements
  ReferenceTarget* const target_;           // where a streamed statement's references go
  std::unique_ptr<Token[]> tokens_;         // room for the statement being gathered
  std::size_t room_;                        // how many tokens it has room for
  std::size_t count_ = 0;                   // tokens of the statement so far
  std::vector<std::uint32_t> open_parens_;  // the '(' of the statement not yet closed
  State state_ = State::kCode;              // where the last piece ended
  char quote_ = 0;                          // the open string's quote
  int open_line_ = 0;                       // line where the open comment or string began
  Mode mode_ = Mode::kGathering;            // what is done with the statement's tokens
  Settling settling_;                       // how far the statement has been settled
  StreamedStatement streamed_;              // the statement being streamed
  char before_ = 0;                         // streaming: the last token's byte (0: no operator)
  char two_before_ = 0;                     // streaming: the byte of the token before that
  std::uint32_t depth_ = 0;                 // streamed condition: the parentheses open in it
  bool condition_streamed_ = false;         // an IF's condition of the statement was streamed
  std::uint32_t first_use_ = 0;             // then: the order of the statement's first use
};

}  // namespace zekra::program
