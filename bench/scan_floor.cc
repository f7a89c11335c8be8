// The floor of the program form's reading, for the benchmark: each file named on the command
// line is read whole and split into tokens with every name numbered, and nothing more.
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "platform/whole_file.h"
#include "program/diagnostic.h"
#include "program/names.h"
#include "program/tokens.h"

namespace {

// Takes every statement's tokens and keeps only their count.
class CountingSink : public zekra::program::StatementSink {
 public:
  void statement(std::span<zekra::program::Token> tokens) override { tokens_ += tokens.size(); }
  std::size_t tokens() const { return tokens_; }

 private:
  std::size_t tokens_ = 0;  // tokens of all statements so far
};

}  // namespace

int main(int argc, char** argv) {
  zekra::FileBuffer buffer;
  std::string reason;
  std::vector<zekra::program::Diagnostic> diagnostics;
  std::size_t tokens = 0;
  std::size_t spellings = 0;
  for (int i = 1; i < argc; ++i) {
    if (!zekra::read_whole_file(argv[i], buffer, reason)) {
      std::fprintf(stderr, "scan_floor: %s: %s\n", argv[i], reason.c_str());
      return 1;
    }
    zekra::program::NameTable names;
    CountingSink sink;
    zekra::program::Tokenizer tokenizer(names, sink);
    tokenizer.feed(buffer.bytes(), 1);
    tokenizer.finish(diagnostics);
    diagnostics.clear();
    tokens += sink.tokens();
    spellings += names.spelling_count();
  }
  std::printf("%d files, %zu tokens, %zu spellings\n", argc - 1, tokens, spellings);
  return 0;
}
