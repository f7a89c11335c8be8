// Tests of statements settled early: for every statement, the references and the call that
// the tokenizer writes while streaming it are those analyse_statement finds in its tokens.
#include "program/statements.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "program/tokens.h"

namespace zekra::program {
namespace {

// A call as a sink sees it: callee spelling, order and line.
struct Call {
  std::string callee;
  std::uint32_t order;
  int line;
  bool operator==(const Call&) const = default;
};

// What reading a text gave: every spelling's references, the calls, the uses in all.
struct Outcome {
  std::vector<std::string> references;  // "NAME order@line", spelling by spelling
  std::vector<Call> calls;
  std::uint32_t uses = 0;
  // Every use was made known to the sink: the uses of each statement handed over (gathered
  // or streamed) follow those of the one before, with none left out.
  bool uses_told = true;
};

// Analyses each statement's tokens whole, as the builder does with gathered ones; with
// streaming on it also offers the tokenizer its chains and takes streamed statements.
class Sink final : public StatementSink {
 public:
  Sink(NameTable& names, bool streaming) : names_(names), streaming_(streaming) {
    target_.chains = &chains_;
  }
  void statement(std::span<Token> tokens) override {
    chains_.cover(names_.spelling_count());
    const std::uint32_t first_use = target_.next_use;
    analyse_statement(tokens, names_, chains_, target_.next_use, st_);
    told(first_use);
    if (st_.call >= 0) {
      const Token& callee = tokens[static_cast<std::size_t>(st_.call)];
      calls_.push_back(
          {std::string(names_.spelling(callee.id)), st_.call_order, tokens[st_.keyword].line});
    }
  }
  ReferenceTarget* reference_target() override { return streaming_ ? &target_ : nullptr; }
  void streamed(const StreamedStatement& s) override {
    told(s.first_use);
    if (s.call)
      calls_.push_back({std::string(names_.spelling(s.callee)), s.call_order, s.call_line});
  }
  Outcome outcome() {
    chains_.cover(names_.spelling_count());
    Outcome o;
    for (std::uint32_t s = 0; s < names_.spelling_count(); ++s) {
      const ReferenceChains::Chain& r = chains_[s];
      for (const ReferenceChains::Chunk* c = r.head; c != nullptr; c = c->next)
        for (std::uint32_t i = 0; i < r.held(c); ++i)
          o.references.push_back(std::string(names_.spelling(s)) + " " +
                                 std::to_string(c->references()[i].order) + "@" +
                                 std::to_string(c->references()[i].line));
    }
    o.calls = calls_;
    o.uses = target_.next_use;
    o.uses_told = uses_told_ && told_ == target_.next_use;
    return o;
  }

 private:
  // The uses from first_use up to the next are made known.
  void told(std::uint32_t first_use) {
    if (first_use == target_.next_use) return;
    if (first_use != told_) uses_told_ = false;
    told_ = target_.next_use;
  }

  NameTable& names_;
  bool streaming_;
  ReferenceChains chains_;
  ReferenceTarget target_;
  Statement st_;
  std::vector<Call> calls_;
  std::uint32_t told_ = 0;  // the uses made known so far
  bool uses_told_ = true;   // each as it came
};

// Reads text as one piece, or line by line as the fixed form feeds it.
Outcome read(const std::string& text, bool streaming, bool by_lines) {
  NameTable names;
  Sink sink(names, streaming);
  Tokenizer tokenizer(names, sink);
  if (by_lines) {
    int line = 0;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      tokenizer.feed(std::string_view(text).substr(at, end - at), ++line);
      at = end + 1;
    }
  } else {
    tokenizer.feed(text, 1);
  }
  std::vector<Diagnostic> diagnostics;
  tokenizer.finish(diagnostics);
  return sink.outcome();
}

void expect_same(const std::string& text) {
  for (bool by_lines : {false, true}) {
    const Outcome whole = read(text, false, by_lines);
    const Outcome streamed = read(text, true, by_lines);
    EXPECT_EQ(streamed.references, whole.references) << text;
    EXPECT_EQ(streamed.calls, whole.calls) << text;
    EXPECT_EQ(streamed.uses, whole.uses) << text;
    EXPECT_TRUE(streamed.uses_told) << text;
  }
}

TEST(SettleEarly, StreamedStatementsGiveWhatTheirTokensGive) {
  for (const char* text : {
           // Assignments, plain and to elements and members, to names like keywords.
           "X = Y + F(Z);",
           "X(I, J(K)) = A.B + C->D;",
           "X.Y = Z;",
           "P->Q = R;",
           "END = 1;",
           "CALL = F(1);",
           "IF(1) = 2 THEN X = Y;",
           "DO(I) = J;",
           "L: X(1) = F(2);",
           "(SIZE): A(B(1)) = C;",
           "IF A THEN X(Y) = Z;",
           "X(1) == 2;",
           "X(1) :",
           "X = ;",
           "X",
           // Keywords read apart or not, CALL, GO TO, GOTO, a body without a keyword.
           "PUT SKIP LIST(A, B.C);",
           "RETURN(F(X));",
           "CALL F(A, G(B));",
           "CALL F.G(A);",
           "CALL (X);",
           "CALL 1X;",
           "GO TO L;",
           "GO TO;",
           "GO L;",
           "GOTO L(I);",
           "'S' || F(X);",
           "(X) = 1;",
           "1 = F;",
           "THEN X = F;",
           // Prefixes: labels, subscripted labels, condition prefixes.
           "L1: L2: X = F(1);",
           "L(3): CALL X;",
           "(SIZE): (NOFOFL): Y = G(2);",
           "L: (A) B: C;",
           // Units: IF, ELSE, WHEN, OTHERWISE, ON; nested and with parentheses in between.
           "IF A(B) = C THEN X = F(Y);",
           "IF (A THEN B) THEN CALL X;",
           "IF A THEN IF B THEN C = D;",
           "IF THEN THEN X = 1;",
           "IF A THEN L: CALL X;",
           "IF A THEN DO; X = 1;",
           "IF A THEN",
           // IF conditions streamed up to THEN, then the unit streamed, analysed whole or
           // never come.
           "IF A = B;",
           "IF A(B, (C)) > D.E THEN X = Y;",
           "IF A THEN DO; X = 1; END;",
           "L: IF A THEN BEGIN; X = F(1); END;",
           "IF A THEN IF B THEN IF C THEN CALL F(D);",
           "IF A THEN IF (B) THEN C = D;",
           "IF (A) THEN IF B THEN C = D;",
           "IF A(THEN) THEN X = Y;",
           "IF A.THEN THEN X = Y;",
           "IF A THEN L: X = F;",
           "IF A THEN ON ERROR X = Y;",
           "IF A 'S' 12 /* THEN */ B THEN X;",
           "IF A\n=\nB THEN\nX\n= Y;",
           "IF A THEN ELSE X = Y;",
           "IF A",
           "IF (A THEN X = 1;",
           "ELSE CALL X;",
           "ELSE IF A THEN B = C;",
           "WHEN (A, F(B)) CALL X;",
           "WHEN A X = 1;",
           "OTHERWISE Y = F(1);",
           "OTHER PUT SKIP;",
           "ON ERROR SNAP BEGIN; X = 1;",
           "ON ENDFILE(F) EOF = '1'B;",
           "ON A, B(C), D SNAP E = F;",
           "ON ERROR SYSTEM; X = F;",
           "ON ENDFILE(F) SNAP CALL G(H);",
           "ON ENDFILE(F) SYSTEM X = Y;",
           "ON ENDFILE(F) CALL G(H);",
           "ON A(B) C(D) = E;",
           "ON A(B), C X = Y;",
           "ON X(Y",
           "ON (X) Y = Z;",
           // Statements gathered whole, then streamed ones after them.
           "DCL F ENTRY; X = F(1);",
           "P: PROC(A); Y = A; END P;",
           "BEGIN; X = Y; END;",
           "%INCLUDE X; Y = Z;",
           "SELECT (K); WHEN (1) X = Y; END;",
           // '.' and '->' right where streaming begins, and names running over lines.
           "A.\nB = C;",
           "A -> B = C;",
           "A - > B = C;",
           "CALL\nX\n(Y);",
           "X\n=\nY\n.\nZ;",
       })
    expect_same(text);
}

TEST(SettleEarly, RandomStatements) {
  // Words that take every path of the rules, joined at random.
  const std::vector<std::string> words = {
      "IF", "THEN", "ELSE", "OTHERWISE", "OTHER", "WHEN", "ON",      "SNAP",  "SYSTEM", "CALL",
      "GO", "TO",   "GOTO", "DO",        "END",   "DCL",  "PROC",    "BEGIN", "SELECT", "ENTRY",
      "X",  "Y",    "F",    "a_b",       "Call",  "if",   "12",      "'S'",   "';'",    "(",
      ")",  "(",    ")",    "=",         "=",     ":",    ":",       ",",     ".",      "-",
      ">",  "->",   "%",    ";",         ";",     ";",    "/* ; */", "\n"};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
  for (int k = 0; k < 3000; ++k) {
    std::string text;
    const int n = 1 + static_cast<int>(random() % 40);
    for (int w = 0; w < n; ++w) {
      text += words[pick(random)];
      text += random() % 4 == 0 ? "" : " ";
    }
    expect_same(text);
  }
}

}  // namespace
}  // namespace zekra::program
