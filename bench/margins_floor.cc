// The margins stage of the program form alone, for the benchmark: every file named on the
// command line is held in memory; each in turn is copied to a buffer, as a read would leave it
// in the cache, and the fixed/free decision and the copy within margins are timed on it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/whole_file.h"
#include "program/diagnostic.h"
#include "program/lines.h"
#include "program/reader.h"

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  std::vector<std::string> sources;
  zekra::FileBuffer buffer;
  std::string reason;
  std::size_t bytes = 0;
  for (int i = 1; i < argc; ++i) {
    if (!zekra::read_whole_file(argv[i], buffer, reason)) {
      std::fprintf(stderr, "margins_floor: %s: %s\n", argv[i], reason.c_str());
      return 1;
    }
    sources.emplace_back(buffer.bytes());
    bytes += sources.back().size();
  }
  std::vector<char> work;
  std::vector<char> copy;
  double best_choose = 1e9;
  double best_copy = 1e9;
  std::size_t fixed = 0;
  std::size_t written = 0;
  for (int round = 0; round < 7; ++round) {
    std::vector<zekra::program::Diagnostic> diagnostics;
    Clock::duration choose{};
    Clock::duration within{};
    fixed = 0;
    written = 0;
    for (const std::string& s : sources) {
      if (work.size() < s.size()) work.resize(s.size());
      if (copy.size() < s.size() + 16) copy.resize(s.size() + 16);
      std::copy(s.begin(), s.end(), work.begin());
      const std::string_view text =
          zekra::program::cut_end_mark(std::string_view(work.data(), s.size()));
      const auto t0 = Clock::now();
      const zekra::program::MarginsChoice choice =
          zekra::program::choose_margins(text, zekra::program::MarginsSetting{}, diagnostics);
      const auto t1 = Clock::now();
      choose += t1 - t0;
      const zekra::program::Margins m = choice.margins;
      if (m.left <= 1 && m.right == 0) continue;
      ++fixed;
      written += zekra::program::lines_within_margins(text.substr(choice.skip), m, copy.data());
      within += Clock::now() - t1;
    }
    best_choose = std::min(best_choose, std::chrono::duration<double>(choose).count());
    best_copy = std::min(best_copy, std::chrono::duration<double>(within).count());
  }
  std::printf("%zu files, %zu bytes, %zu within margins (%zu bytes kept)\n", sources.size(), bytes,
              fixed, written);
  std::printf("choose_margins %.2f ms (%.3f ns/byte), lines_within_margins %.2f ms\n",
              best_choose * 1e3, best_choose * 1e9 / static_cast<double>(bytes), best_copy * 1e3);
  return 0;
}
