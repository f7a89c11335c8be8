// Word splitting of the command line, the options, the hide list and the fixed texts
// of the banner and the usage.
#include "driver/command_line.h"

namespace zekra {
namespace {

// Three lines of 79 bytes: the name and version, the maker's notice from column 46,
// and the maker's addresses from column 37.
constexpr std::string_view kBanner[] = {
    "ZEKR(PL1 Source Analyzer) version 1.00       (C) 2026 The ZEKRA developers     ",
    "                                    E-Mail    : zekra@example.org              ",
    "                                    Home page : https://example.org/zekra/     ",
};

constexpr std::string_view kUsage[] = {
    // The three dots are the half-width middle dot, 0xA5.
    "Command format : ZEKRA Target-file-name [/T] [/H:xxxxxxxxxx,\xA5\xA5\xA5]",
    "------------------------------------------------------------------------------ ",
    "                         Target-file-name : PL1 Program Source File  ",
    "                         /T               : add TAG Jump information",
    "                         /H               : hide Section or Program ",
    "                         xxxxxxxxxx       : Section-name or Program-name(max:5)",
    "       for example                                                             ",
    "             1) C:\\PJ1\\SRC>ZEKRA PROG0*.SRC /T /H:SUB98,SUB99                  ",
    "             2) C:\\PJ1>ZEKRA SRC\\PROG0*.SRC /T /H:SUB98,SUB99                  ",
    " >>>> Output File Name : Target-file-name.ZKT",
};

// Cuts the next word off text at i; returns it, empty when none is left.
std::string_view next_word(std::string_view text, std::size_t& i) {
  while (i < text.size() && text[i] == ' ') ++i;
  const std::size_t begin = i;
  while (i < text.size() && text[i] != ' ') ++i;
  return text.substr(begin, i - begin);
}

bool is_tag_jump(const Field<kCmdLineWidth>& w) {
  return w.holds("/T") || w.holds("/t");
}

bool is_hide(const Field<kCmdLineWidth>& w) {
  return w.b[0] == '/' && (w.b[1] == 'H' || w.b[1] == 'h');
}

}  // namespace

void start_command_line(CommandLine& c, HideTbl& hide) {
  c.cmd_line.fill();
  c.cmd_word_1.fill();
  c.cmd_word_2.fill();
  c.cmd_word_3.fill();
  c.target_dir.fill();
  c.hide_text.fill();
  c.tag_jump_sw = '0';
  c.usage_sw = '0';
  for (auto& e : hide.entry) e.fill();
}

void show_banner(ByteSink& console) {
  for (std::string_view line : kBanner) show_line(console, line);
}

void show_usage(ByteSink& console) {
  for (std::string_view line : kUsage) show_line(console, line);
}

void parse_command_line(CommandLine& c, HideTbl& hide, std::string_view text, ByteSink& console) {
  c.cmd_line.set(text);
  const std::string_view line = c.cmd_line.whole();
  std::size_t i = 0;
  c.cmd_word_1.set(next_word(line, i));
  c.cmd_word_2.set(next_word(line, i));
  c.cmd_word_3.set(next_word(line, i));

  if (c.cmd_word_1.holds("/?") || c.cmd_word_1.blank()) {
    show_usage(console);
    c.usage_sw = '1';
    return;
  }

  if (is_tag_jump(c.cmd_word_2) || is_tag_jump(c.cmd_word_3)) c.tag_jump_sw = '1';
  if (is_hide(c.cmd_word_2)) {
    c.hide_text = c.cmd_word_2;
  } else if (is_hide(c.cmd_word_3)) {
    c.hide_text = c.cmd_word_3;
  }
  if (!c.hide_text.blank()) parse_hide_list(c, hide);

  // The directory part ends at the last "\", "/" or ":" of the target, byte by byte.
  for (std::size_t k = kTargetWidth; k-- > 0;) {
    const char ch = c.cmd_word_1.b[k];
    if (ch == '\\' || ch == '/' || ch == ':') {
      c.target_dir.set({c.cmd_word_1.b, k + 1});
      break;
    }
  }
}

void parse_hide_list(const CommandLine& c, HideTbl& hide) {
  const std::string_view list = c.hide_text.whole().substr(3);
  std::size_t i = 0;
  for (int stored = 0; stored < kHideEntries;) {
    const std::size_t begin = i;
    while (i < list.size() && list[i] != ',' && list[i] != ' ') ++i;
    hide.entry[stored++].set(list.substr(begin, i - begin));
    if (i >= list.size()) break;
    if (list[i] == ',') {
      ++i;
    } else {
      while (i < list.size() && list[i] == ' ') ++i;
      if (i >= list.size()) break;
    }
  }
}

}  // namespace zekra
