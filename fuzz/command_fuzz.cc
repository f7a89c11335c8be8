// Fuzz target: the command-line text through the joining of the arguments, the parsing into
// target, options and hide list, and the forming of source and report paths.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "driver/command_line.h"
#include "driver/file_loop.h"
#include "fuzz/fuzz_check.h"
#include "io/memory_io_test.h"
#include "platform/arguments.h"
#include "platform/dir_search.h"

// Input layout: the arguments, separated by 0x01 bytes, up to the first NUL byte; after it,
// the name the directory search is taken to have found (up to the next NUL byte).
namespace {

using namespace zekra;

CommandLine g_cmd;
HideTbl g_hide;
FileLoop g_loop;

template <std::size_t N>
std::string padded(std::string_view text) {
  std::string s(text.substr(0, N));
  s.resize(N, ' ');
  return s;
}

// The arguments joined by single spaces, leading spaces removed, cut to cap bytes.
std::string joined_text(const std::vector<std::string>& args, std::size_t cap) {
  std::string text;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += ' ';
    text += args[i];
  }
  text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size()
                                                                 : text.find_first_not_of(' '));
  return text.substr(0, cap);
}

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t begin = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > begin) words.push_back(line.substr(begin, i - begin));
  }
  return words;
}

void check_paths(std::string_view found) {
  FileLoop& f = g_loop;
  // What next_source keeps of a delivered name: the bytes before the first NUL or space, for
  // the heading; the paths take the whole name.
  const std::size_t n = found.size() < kSearchResultSize - 1 ? found.size() : kSearchResultSize - 1;
  std::memcpy(f.search_result, found.data(), n);
  f.search_result[n] = '\0';
  f.source_name.set({f.search_result, std::strcspn(f.search_result, " ")});

  form_source_path(f, g_cmd.target_dir);
  const std::string dir(g_cmd.target_dir.upto_space());
  const std::string path = dir + std::string(f.search_result);
  FUZZ_CHECK(f.source_path.text() == path);

  form_report_path(f, g_cmd.target_dir);
  const std::size_t dot = path.find('.', dir.size());
  const std::string report = path.substr(0, dot) + ".ZKT";
  FUZZ_CHECK(f.report_path.text() == report);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view args_text = input.substr(0, nul);
  std::string_view found = nul == std::string_view::npos ? "" : input.substr(nul + 1);
  found = found.substr(0, found.find('\0'));

  std::vector<std::string> args;
  for (std::size_t at = 0;;) {
    const std::size_t sep = args_text.find('\x01', at);
    args.emplace_back(args_text.substr(at, sep == std::string_view::npos ? sep : sep - at));
    if (sep == std::string_view::npos) break;
    at = sep + 1;
  }
  std::vector<char*> argv;
  static char program[] = "zekra";
  argv.push_back(program);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  char text[kCmdLineWidth];
  const std::size_t len =
      joined_arguments(static_cast<int>(argv.size() - 1), argv.data(), text, sizeof text);
  FUZZ_CHECK(len <= sizeof text);
  FUZZ_CHECK(std::string_view(text, len) == joined_text(args, sizeof text));

  MemorySink console;
  start_command_line(g_cmd, g_hide);
  parse_command_line(g_cmd, g_hide, {text, len}, console);

  const std::vector<std::string_view> words = words_of({text, len});
  const std::string_view w1 = words.size() > 0 ? words[0] : "";
  const std::string_view w2 = words.size() > 1 ? words[1] : "";
  const std::string_view w3 = words.size() > 2 ? words[2] : "";
  FUZZ_CHECK(g_cmd.cmd_word_1.whole() == padded<kTargetWidth>(w1));
  const std::string_view word_1 = g_cmd.cmd_word_1.upto_space();
  // --version alone is told from the arguments before the text is parsed; here it is a
  // target as any other word is.
  if (word_1.empty() || word_1 == "/?") {
    FUZZ_CHECK(g_cmd.usage_sw == '1');
    FUZZ_CHECK(!console.bytes.empty());
    return 0;
  }
  FUZZ_CHECK(g_cmd.usage_sw == '0' && console.bytes.empty());
  FUZZ_CHECK(g_cmd.cmd_word_2.whole() == padded<kCmdLineWidth>(w2));
  FUZZ_CHECK(g_cmd.cmd_word_3.whole() == padded<kCmdLineWidth>(w3));
  const bool tag = w2 == "/T" || w2 == "/t" || w3 == "/T" || w3 == "/t";
  FUZZ_CHECK(g_cmd.tag_jump_sw == (tag ? '1' : '0'));

  // The directory part: through the last separator of the target.
  const std::size_t sep = g_cmd.cmd_word_1.whole().find_last_of("\\/:");
  FUZZ_CHECK(g_cmd.target_dir.whole() ==
             padded<kTargetWidth>(sep == std::string_view::npos
                                      ? std::string_view()
                                      : g_cmd.cmd_word_1.whole().substr(0, sep + 1)));

  // Hide names hold neither commas nor spaces; a list without a name of its own hides nothing.
  for (const auto& e : g_hide.entry) {
    const std::string_view name = e.upto_space();
    FUZZ_CHECK(name.find(',') == std::string_view::npos);
    FUZZ_CHECK(e.whole().substr(name.size()).find_first_not_of(' ') == std::string_view::npos);
  }
  // The system's form of the pattern keeps every byte but a backslash, which may become "/",
  // and is its own system's form.
  const std::string pattern = os_path(word_1);
  FUZZ_CHECK(pattern.size() == word_1.size());
  for (std::size_t i = 0; i < pattern.size(); ++i)
    FUZZ_CHECK(pattern[i] == word_1[i] || (word_1[i] == '\\' && pattern[i] == '/'));
  FUZZ_CHECK(os_path(pattern) == pattern);

  check_paths(found);
  return 0;
}
