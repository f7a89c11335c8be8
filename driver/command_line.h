// The command line: the target pattern, /T and /H: taken from the command-line text,
// the usage text and the banner.
#pragma once

#include <string_view>

#include "analysis/link_table.h"

namespace zekra {

inline constexpr std::size_t kCmdLineWidth = 128;
// The target is the whole first word: it is handed to the directory search, so it is never
// cut below what the command-line text can hold.
inline constexpr std::size_t kTargetWidth = kCmdLineWidth;

struct CommandLine {
  Field<kCmdLineWidth> cmd_line;    // the command-line text, first 128 bytes
  Field<kTargetWidth> cmd_word_1;   // the target pattern
  Field<kCmdLineWidth> cmd_word_2;  // an option, or ignored
  Field<kCmdLineWidth> cmd_word_3;  // an option, or ignored
  Field<kTargetWidth> target_dir;   // the target's directory part, through its last separator
  Field<kCmdLineWidth> hide_text;   // the word that carries /H:
  char tag_jump_sw;                 // "1" under /T
  char usage_sw;                    // "1" when the usage text (or the version) was shown
};

// Puts the command-line fields and the hide list into their starting state.
void start_command_line(CommandLine& c, HideTbl& hide);

// Shows the three banner lines.
void show_banner(ByteSink& console);

// Shows the ten lines of the usage text.
void show_usage(ByteSink& console);

// Turns the command-line text into the run's settings, or shows the usage text.
void parse_command_line(CommandLine& c, HideTbl& hide, std::string_view text, ByteSink& console);

// Fills the hide list from hide_text.
void parse_hide_list(const CommandLine& c, HideTbl& hide);

}  // namespace zekra
