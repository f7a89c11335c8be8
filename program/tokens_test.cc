// Tests of the tokenizer on its own: where a name ends for every byte that may follow it, at
// every place within the eight bytes it looks at in one step, and matched parentheses.
#include "program/tokens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zekra::program {
namespace {

// Keeps the texts, kinds and ids of every statement's tokens.
struct Gather final : StatementSink {
  void statement(std::span<Token> tokens) override {
    statements.emplace_back();
    for (const Token& t : tokens) statements.back().push_back(t);
  }
  std::vector<std::vector<Token>> statements;
};

std::vector<Token> tokens_of(const std::string& text, Gather& sink, NameTable& names) {
  Tokenizer tokenizer(names, sink);
  tokenizer.feed(text, 1);
  std::vector<Diagnostic> diagnostics;
  tokenizer.finish(diagnostics);
  std::vector<Token> all;
  for (const auto& s : sink.statements) all.insert(all.end(), s.begin(), s.end());
  return all;
}

bool continues_name(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '#' || c == '@';
}

TEST(Tokenizer, NameEndsAtTheFirstByteThatIsNoNameByte) {
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    if (c == '\'' || c == '"' || c == '/' || c == ';') continue;  // open strings, comments
    // Names of 1 to 17 bytes, so the byte falls at every place of one or two steps; the
    // source goes on long enough that each step can read its eight bytes.
    for (std::size_t len = 1; len <= 17; ++len) {
      const std::string name = std::string("N") + std::string(len - 1, 'x');
      const std::string text = name + static_cast<char>(c) + "Q                ";
      NameTable names;
      Gather sink;
      const std::vector<Token> t = tokens_of(text, sink, names);
      ASSERT_FALSE(t.empty());
      const std::size_t want = continues_name(c) ? len + 2 : len;
      EXPECT_EQ(t[0].kind, TokenKind::kName) << b << " " << len;
      EXPECT_EQ(t[0].size, want) << "byte " << b << " after a name of " << len;
    }
  }
}

TEST(Tokenizer, ParenthesesMatchedWithinTheirStatement) {
  NameTable names;
  Gather sink;
  tokens_of("A(B(1),(C)) = (D; E);(", sink, names);
  ASSERT_EQ(sink.statements.size(), 3u);
  const std::vector<Token>& first = sink.statements[0];
  // A ( B ( 1 ) , ( C ) ) = ( D
  ASSERT_EQ(first.size(), 14u);
  EXPECT_EQ(first[1].id, 10u);
  EXPECT_EQ(first[3].id, 5u);
  EXPECT_EQ(first[7].id, 9u);
  EXPECT_EQ(first[12].id, 14u);  // left open: the token count
  // E )  : a ')' with no '(' before it is left alone.
  ASSERT_EQ(sink.statements[1].size(), 2u);
  ASSERT_EQ(sink.statements[2].size(), 1u);
  EXPECT_EQ(sink.statements[2][0].id, 1u);
}

TEST(Tokenizer, NameCutAtThePieceEndWithBytesReadableAfterIt) {
  // A piece that is part of a longer buffer: a name running over the piece's end ends there,
  // whatever the bytes after it, and is numbered as its bytes within the piece.
  const std::string buffer =
      "  ABCDEFGHIJKLMNOPQRSTUVWXYZ;ABCDEFGHIJKLMNOPQRSTUVWXYZ                ";
  for (std::size_t end = 3; end <= 28; ++end) {
    NameTable names;
    Gather sink;
    Tokenizer tokenizer(names, sink);
    tokenizer.feed(std::string_view(buffer).substr(0, end), 1, buffer.data() + buffer.size());
    std::vector<Diagnostic> diagnostics;
    tokenizer.finish(diagnostics);
    ASSERT_EQ(sink.statements.size(), 1u) << end;
    ASSERT_EQ(sink.statements[0].size(), 1u) << end;
    const Token& t = sink.statements[0][0];
    const std::string_view want =
        std::string_view(buffer).substr(2, std::min<std::size_t>(end, 28) - 2);
    EXPECT_EQ(std::string_view(t.text, t.size), want) << end;
    EXPECT_EQ(t.id, names.intern(want)) << end;
  }
}

TEST(Tokenizer, LinesCountedInBlanksCommentsAndStrings) {
  // A line end at every place of a blank run, a comment and a string, each followed by a name
  // (after a blank: letters right after a string belong to it) whose line is checked.
  const char* kinds[] = {"        ", "/*      */", "'       '"};
  for (const char* kind : kinds) {
    const std::string run(kind);
    for (std::size_t at = 0; at < run.size(); ++at) {
      if (run[at] != ' ') continue;
      for (std::size_t lead = 0; lead < 9; ++lead) {
        std::string text = std::string(lead, ' ') + "A" + run + " B;";
        text[lead + 1 + at] = '\n';
        NameTable names;
        Gather sink;
        const std::vector<Token> t = tokens_of(text, sink, names);
        ASSERT_FALSE(t.empty()) << text;
        EXPECT_EQ(t.back().line, 2) << kind << " " << at << " " << lead;
        EXPECT_EQ(t.back().text - text.data(), static_cast<long>(text.size() - 2)) << text;
      }
    }
  }
}

TEST(Tokenizer, BlankRunsEndAtTheNextTokenOrAtThePieceEnd) {
  // Runs of spaces of every length, after a line end or not and followed by another blank or
  // none, at every place within the eight bytes read in one step.
  for (const char* line_end : {"", "\n"}) {
    for (const char* other : {"", "\t", "\n", "\r"}) {
      for (std::size_t spaces = 0; spaces < 20; ++spaces) {
        for (std::size_t lead = 0; lead < 8; ++lead) {
          const std::string run = std::string(line_end) + std::string(spaces, ' ') + other;
          if (run.empty()) continue;
          const int lines = 1 + static_cast<int>(std::count(run.begin(), run.end(), '\n'));
          const std::string head = std::string(lead, ' ') + "A" + run;
          const std::string text = head + "B;";
          NameTable names;
          Gather sink;
          const std::vector<Token> t = tokens_of(text, sink, names);
          ASSERT_EQ(t.size(), 2u) << lead << " " << spaces;
          EXPECT_EQ(t[1].text - text.data(), static_cast<long>(head.size())) << text;
          EXPECT_EQ(t[1].line, lines) << text;
          // The run ending a piece that is part of a longer buffer: the blanks and the name
          // after the piece are none of its text.
          for (const char* after : {"C       ", "  C       ", "     \tC       ", "   \nC       "}) {
            const std::string buffer = head + after;
            NameTable names2;
            Gather sink2;
            Tokenizer tokenizer(names2, sink2);
            EXPECT_EQ(tokenizer.feed(std::string_view(buffer).substr(0, head.size()), 1,
                                     buffer.data() + buffer.size()),
                      lines)
                << buffer;
            std::vector<Diagnostic> diagnostics;
            tokenizer.finish(diagnostics);
            ASSERT_EQ(sink2.statements.size(), 1u) << buffer;
            EXPECT_EQ(sink2.statements[0].size(), 1u) << buffer;
          }
        }
      }
    }
  }
}

TEST(Tokenizer, LongStatementKeepsItsTokensAsItsRoomGrows) {
  // DCL (A1, A2, ... ) FIXED; with a nested list every 100 names: more tokens than the first
  // room holds, several times over.
  std::string text = "DCL (";
  for (int i = 0; i < 1000; ++i) text += (i % 100 == 0 ? "(A" : "A") + std::to_string(i) + ",";
  text += "Z" + std::string(11, ')') + " FIXED;";
  NameTable names;
  Gather sink;
  const std::vector<Token> t = tokens_of(text, sink, names);
  ASSERT_EQ(sink.statements.size(), 1u);
  // DCL ( then per name: the name and ',', with a '(' before every 100th; Z, eleven ')', FIXED.
  ASSERT_EQ(t.size(), 2u + 2000u + 10u + 1u + 11u + 1u);
  EXPECT_EQ(std::string_view(t[0].text, t[0].size), "DCL");
  EXPECT_EQ(t[1].id, t.size() - 2);  // the outer '(' matches the last ')'
  std::size_t names_seen = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind == TokenKind::kName && t[i].text[0] == 'A') {
      EXPECT_EQ(std::string_view(t[i].text, t[i].size), "A" + std::to_string(names_seen));
      EXPECT_EQ(t[i].id, names.intern("A" + std::to_string(names_seen)));
      ++names_seen;
    }
    if (t[i].op == '(') {
      EXPECT_EQ(t[t[i].id].op, ')') << i;
    }
  }
  EXPECT_EQ(names_seen, 1000u);
}

}  // namespace
}  // namespace zekra::program
