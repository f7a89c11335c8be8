// Tokens of a source: names, numbers, strings and one-byte operators, with comments passed
// over, gathered into statements (up to and including the next ';').
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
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

// Receives each statement's tokens (the ';' not included), each '(' matched with its ')'.
class StatementSink {
 public:
  virtual void statement(std::span<Token> tokens) = 0;

 protected:
  ~StatementSink() = default;
};

// Splits text into tokens and statements. Text comes in pieces: each piece ends a line, or
// holds line ends itself (LF), which then count lines; comments and strings run on from one
// piece to the next.
class Tokenizer {
 public:
  Tokenizer(NameTable& names, StatementSink& sink) : names_(names), sink_(sink) {
    tokens_.resize(256);
  }

  // Reads one piece that begins on line `line`; returns the line it ends on. The bytes after
  // the piece up to readable (when given) may be read, never taken as text: a caller whose
  // pieces are parts of one buffer lets names near a piece's end be read a word at a time.
  int feed(std::string_view piece, int line, const char* readable = nullptr);
  // Hands over the last statement and reports a comment or string left open.
  void finish(std::vector<Diagnostic>& diagnostics);

 private:
  enum class State : std::uint8_t { kCode, kComment, kString };

  void hand_over() {
    for (std::uint32_t open : open_parens_) tokens_[open].id = static_cast<std::uint32_t>(count_);
    open_parens_.clear();
    sink_.statement(std::span<Token>(tokens_.data(), count_));
    count_ = 0;
  }

  NameTable& names_;                        // numbers the names
  StatementSink& sink_;                     // receives the statements
  std::vector<Token> tokens_;               // room for the statement being gathered
  std::size_t count_ = 0;                   // tokens of the statement so far
  std::vector<std::uint32_t> open_parens_;  // the '(' of the statement not yet closed
  State state_ = State::kCode;              // where the last piece ended
  char quote_ = 0;                          // the open string's quote
  int open_line_ = 0;                       // line where the open comment or string began
};

}  // namespace zekra::program
