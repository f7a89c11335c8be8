// The program form's command line, taken as GNU tools take theirs: options and operands in
// any order, long options by any unambiguous prefix, "--name=value" and "--name value",
// bundled short options, "--" ending the options.
#include "driver/program_command_line.h"

#include <charconv>
#include <climits>

namespace zekra {
namespace {

// Each value ties a row of kOptions to a case of Parser::take: the parser finds the row by the
// spelling on the command line, settles its value, and take switches on this. A new option needs a
// value here, a row in the table and a case in take; that switch has no default, so a missing case
// does nothing at run time.
enum class Opt {
  kTree,
  kRoot,
  kCallers,
  kFormat,
  kHide,
  kDepth,
  kBrief,
  kTagJump,
  kEncoding,
  kMargins,
  kOutput,
  kJobs,
  kHelp,
  kVersion
};

// One spelling rule for both option forms: long_option looks at name, short_options at short_name,
// and takes_value tells both whether to consume a value before they call take.
struct OptionInfo {
  std::string_view name;  // the long name, without "--"
  char short_name;        // the short letter, or 0
  bool takes_value;       // a value follows
  Opt opt;                // which option it is
};

// Searched from top to bottom. The order decides only how an ambiguous prefix lists its
// candidates: "--h" names '--hide' before '--help'.
constexpr OptionInfo kOptions[] = {
    {"tree", 0, false, Opt::kTree},        {"root", 0, true, Opt::kRoot},
    {"callers", 0, true, Opt::kCallers},   {"format", 0, true, Opt::kFormat},
    {"hide", 0, true, Opt::kHide},         {"depth", 0, true, Opt::kDepth},
    {"brief", 0, false, Opt::kBrief},      {"tag-jump", 'T', false, Opt::kTagJump},
    {"encoding", 0, true, Opt::kEncoding}, {"margins", 0, true, Opt::kMargins},
    {"output", 'o', true, Opt::kOutput},   {"jobs", 'j', true, Opt::kJobs},
    {"help", 'h', false, Opt::kHelp},      {"version", 0, false, Opt::kVersion},
};

// One element is one line of output. Nothing links this text to kOptions or to the values that
// Parser accepts, so a change to either has to be made here as well.
constexpr std::string_view kHelp[] = {
    "Usage: zekra [OPTION]... OPERAND...",
    "  or:  zekra TARGET [/T] [/H:NAME,...]",
    "  or:  zekra --version",
    "Show the calls between the procedures of PL/I sources.",
    "",
    "The program form (any argument beginning with '-') reads every source that the",
    "OPERANDs name as one program, links the calls across all of them and prints one",
    "view of it on standard output: call trees, caller trees, a Graphviz graph or",
    "JSON. An OPERAND is a file; a directory, standing for every file below it whose",
    "name ends in .pli or .pl1 (any case); or a pattern with *, ? or [...] in its",
    "last component.",
    "",
    "The report form (no argument beginning with '-') analyses each file that the",
    "pattern TARGET matches on its own, shows its call tree and writes it to a",
    "report beside the source, named like it with .ZKT, in Shift-JIS; /T adds the",
    "source name and line to every tree line, /H: leaves out the named procedures",
    "(at most 5).",
    "",
    "Views (one per run):",
    "      --tree                 the call tree below every root (the default)",
    "      --root=NAME            with --tree: only the trees below NAME",
    "                               (repeatable)",
    "      --callers=NAME         the caller tree of NAME: what calls it, up to",
    "                               procedures that nothing calls (repeatable)",
    "      --format=FORMAT        text (the default) draws the trees; dot writes a",
    "                               Graphviz graph, json the graph for other tools",
    "",
    "Options:",
    "      --hide=NAME[,NAME...]  leave out these procedures and every call of or",
    "                               from them (repeatable)",
    "      --depth=N              text: no tree deeper than N levels; dot and json:",
    "                               only what is at most N calls away",
    "      --brief                text: draw a subtree once, later mark it",
    "                               [see above]",
    "  -T, --tag-jump             text: start every line with PATH:LINE:",
    "      --encoding=ENCODING    text: utf-8 (the default) or shift-jis",
    "      --margins=auto|L,R     the columns read as source text: decided per",
    "                               source (the default), or L to R (R = 0: to",
    "                               the end of the line)",
    "  -o, --output=FILE          write the view to FILE, replacing it only when",
    "                               complete",
    "  -j, --jobs=N               read up to N sources at once (default: the number",
    "                               of processors); the output is the same for",
    "                               every N",
    "  -h, --help                 show this help and exit",
    "      --version              show the version and exit",
    "",
    "Text trees: a line is one callee of the line above (in a caller tree, one",
    "caller), in the order of the calls and each once: NAME(+n) when it is called n",
    "more times, then (external) for a name that no source defines, (recursive) for",
    "a procedure already on the path above it (not expanded again), [see above]",
    "under --brief. Trees are separated by an empty line. With -T, editors jump from",
    "the lines: vim -q <(zekra -T DIR), or M-x compile in Emacs.",
    "",
    "Exit status: 0 when the view was written (warnings on standard error allowed),",
    "1 when an operand matched no file, 2 for a bad command line, a source that",
    "could not be read or an output that could not be written.",
    "",
    "The full manual: man zekra (doc/zekra.1 in the sources).",
};

// The parts one after the other.
std::string cat(std::initializer_list<std::string_view> parts) {
  // The parts are views read only during this call, so temporaries may be passed; the result owns
  // its bytes.
  std::string s;
  for (std::string_view p : parts) s += p;
  return s;
}

// The empty string is refused, and so is a sign, a space or a byte outside '0' to '9'.
bool is_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A number of digits only, taken as max when it is larger (a depth, a count of jobs or a
// column beyond max is as good as max); false for anything else.
bool parse_number(std::string_view s, int max, int& out) {
  // from_chars would accept a leading "-" and would stop quietly at trailing text such as "4x";
  // this test refuses both first.
  if (!is_digits(s)) return false;
  long long v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // On overflow from_chars leaves v unchanged, so the error code has to be asked as well as the
  // value. With max INT_MAX, "3000000000" fits v but exceeds max, and a number of 30 digits
  // overflows v; both give max.
  if (ec == std::errc::result_out_of_range || (ec == std::errc() && v > max)) {
    out = max;
    return true;
  }
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  out = static_cast<int>(v);
  return true;
}

// The report form's words /T, /t, /H:... and /h:..., with what this form says instead.
bool report_form_word(std::string_view w, std::string& equivalent) {
  if (w == "/T" || w == "/t") {
    equivalent = "-T or --tag-jump";
    return true;
  }
  // The length test comes first so that w[2] exists. The ":" keeps paths apart from the word:
  // "/H:A,B" gives "--hide=A,B", while "/home/x" is no match and stays an operand.
  if (w.size() >= 3 && w[0] == '/' && (w[1] == 'H' || w[1] == 'h') && w[2] == ':') {
    equivalent = "--hide=";
    equivalent += w.substr(3);
    return true;
  }
  return false;
}

// Gathers one command line into the ProgramOptions it refers to, which must outlive it. The caller
// hands over every argument through long_option, short_options or operand, then calls finish once;
// faults are only recorded on the way, and the checks that need the whole line wait for finish.
class Parser {
 public:
  Parser(ProgramOptions& options) : o_(options) {}

  // Takes one option with its value (present when has_value); shown is the option as written.
  void take(const OptionInfo& option, std::string_view value, std::string_view shown) {
    // Options with a single value overwrite what came before, so the last one counts; --root,
    // --callers and --hide add to their lists.
    switch (option.opt) {
      case Opt::kTree:
        if (!tree_) tree_word_ = "--tree";
        tree_ = true;
        break;
      case Opt::kRoot:
        if (!tree_) tree_word_ = "--root";
        tree_ = true;
        // The empty name is still added below, which does no harm: once a fault is recorded,
        // finish does not return kRun.
        if (value.empty()) bad_value(value, shown, "a name");
        o_.request.roots.emplace_back(value);
        break;
      case Opt::kCallers:
        if (value.empty()) bad_value(value, shown, "a name");
        o_.request.callers.emplace_back(value);
        break;
      case Opt::kFormat:
        if (value == "text") {
          o_.format = ViewFormat::kText;
        } else if (value == "dot") {
          o_.format = ViewFormat::kDot;
        } else if (value == "json") {
          o_.format = ViewFormat::kJson;
        } else {
          bad_value(value, shown, "text, dot or json");
        }
        break;
      case Opt::kHide:
        // Empty names between commas are skipped: "A,,B" adds A and B. The bound is <= because i
        // may equal the size after a trailing comma; the next step then sets i to size + 1 and
        // ends the loop, as it does for an empty value.
        for (std::size_t i = 0; i <= value.size();) {
          std::size_t comma = value.find(',', i);
          if (comma == std::string_view::npos) comma = value.size();
          if (comma > i) o_.hide.emplace_back(value.substr(i, comma - i));
          i = comma + 1;
        }
        break;
      case Opt::kDepth:
        // A failed parse leaves depth as it was; one too large becomes INT_MAX.
        if (!parse_number(value, INT_MAX, o_.request.depth)) {
          bad_value(value, shown, "a number of 0 or more");
        }
        break;
      case Opt::kBrief:
        o_.text.brief = true;
        break;
      case Opt::kTagJump:
        o_.text.tag_jump = true;
        break;
      case Opt::kEncoding:
        if (value == "utf-8") {
          o_.text.encoding = program::Encoding::kUtf8;
        } else if (value == "shift-jis") {
          o_.text.encoding = program::Encoding::kShiftJis;
        } else {
          bad_value(value, shown, "utf-8 or shift-jis");
        }
        break;
      case Opt::kMargins:
        take_margins(value, shown);
        break;
      case Opt::kOutput:
        if (value.empty()) {
          bad_value(value, shown, "a file name");
        } else {
          o_.output = value;
        }
        break;
      case Opt::kJobs:
        // parse_number has no lower bound, so 0 parses and must be refused here.
        if (!parse_number(value, INT_MAX, o_.jobs) || o_.jobs == 0) {
          o_.jobs = 0;
          bad_value(value, shown, "a number of 1 or more");
        }
        break;
      case Opt::kHelp:
        help_ = true;
        break;
      case Opt::kVersion:
        version_ = true;
        break;
    }
  }

  // "--name", "--name=value" or a prefix of a name; i moves past a value taken from the
  // next argument.
  void long_option(const std::vector<std::string_view>& args, std::size_t& i) {
    const std::string_view arg = args[i].substr(2);
    const std::size_t eq = arg.find('=');
    // Without a "=", eq is npos and substr takes the whole argument.
    const std::string_view name = arg.substr(0, eq);
    const OptionInfo* found = nullptr;
    std::string candidates;
    int matches = 0;
    for (const OptionInfo& option : kOptions) {
      // An exact name wins at once, even if earlier rows matched it as a prefix; matches is set to
      // 1 so that those do not make it ambiguous.
      if (option.name == name) {
        found = &option;
        matches = 1;
        break;
      }
      if (option.name.substr(0, name.size()) == name) {
        found = &option;
        ++matches;
        candidates += " '--";
        candidates += option.name;
        candidates += "'";
      }
    }
    // An empty name, as in "--=x", is a prefix of every row, so it must be caught here before the
    // test for ambiguity.
    if (matches == 0 || name.empty()) {
      fail(cat({"unrecognized option '--", name, "'"}));
      return;
    }
    if (matches > 1) {
      fail(cat({"option '--", name, "' is ambiguous; possibilities:", candidates}));
      return;
    }
    // Messages about the value show the full name, even when a prefix was typed: "--dep=x" is
    // reported for '--depth'.
    const std::string shown = cat({"--", found->name});
    if (!found->takes_value) {
      if (eq != std::string_view::npos) {
        fail(cat({"option '", shown, "' doesn't allow an argument"}));
        return;
      }
      take(*found, {}, shown);
      return;
    }
    // A "=" with nothing after it passes an empty value, which is not the same as a missing one;
    // take decides whether it is allowed.
    if (eq != std::string_view::npos) {
      take(*found, arg.substr(eq + 1), shown);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like: in "--root --tree", "--tree" is the
      // name. Advancing i keeps the caller's loop from reading it again.
      take(*found, args[++i], shown);
    } else {
      fail(cat({"option '", shown, "' requires an argument"}));
    }
  }

  // "-X", a bundle "-XY", or "-Xvalue" / "-X value" for a letter that takes a value.
  void short_options(const std::vector<std::string_view>& args, std::size_t& i) {
    const std::string_view arg = args[i];
    // Letters are taken from left to right until one needs a value: "-Tj4" sets the tag jump, then
    // gives "4" to -j. A "=" is not skipped here, so "-j=4" passes "=4" and is refused as a
    // number.
    for (std::size_t k = 1; k < arg.size(); ++k) {
      const OptionInfo* found = nullptr;
      for (const OptionInfo& option : kOptions) {
        if (option.short_name != 0 && option.short_name == arg[k]) found = &option;
      }
      if (!found) {
        fail(cat({"invalid option -- '", arg.substr(k, 1), "'"}));
        continue;
      }
      const std::string shown = cat({"-", arg.substr(k, 1)});
      if (!found->takes_value) {
        take(*found, {}, shown);
        continue;
      }
      if (k + 1 < arg.size()) {
        take(*found, arg.substr(k + 1), shown);
      } else if (i + 1 < args.size()) {
        take(*found, args[++i], shown);
      } else {
        fail(cat({"option requires an argument -- '", arg.substr(k, 1), "'"}));
      }
      // The rest of the argument was the value, so no more letters may be read from it.
      return;
    }
  }

  // Words of the report form are refused with their equivalent rather than looked up as files;
  // after "--" they are taken as plain operands, so a file named "/T" can still be given.
  void operand(std::string_view arg, bool after_dashes) {
    std::string equivalent;
    if (!after_dashes && report_form_word(arg, equivalent)) {
      fail(cat({"'", arg, "' is a word of the report form; here it is ", equivalent}));
      return;
    }
    o_.operands.emplace_back(arg);
  }

  // The order of the tests sets the precedence: help beats even a recorded fault, a fault beats
  // --version, and --version needs no operand. The clash of --callers with --tree or --root is
  // tested here because they may come in any order.
  ProgramCommand finish(std::string& error) {
    if (help_) return ProgramCommand::kHelp;
    if (error_.empty() && !o_.request.callers.empty() && tree_) {
      fail(cat({"--callers cannot be combined with ", tree_word_, ": one view per run"}));
    }
    if (error_.empty() && version_) return ProgramCommand::kVersion;
    if (error_.empty() && o_.operands.empty()) {
      fail("missing operand: a source file, a directory or a pattern");
    }
    if (!error_.empty()) {
      error = error_;
      return ProgramCommand::kError;
    }
    // Copied only now, when the last --depth is known, so the request and the text view use the
    // same limit.
    o_.text.depth = o_.request.depth;
    return ProgramCommand::kRun;
  }

 private:
  // Only the first fault is kept, and parsing goes on after it, so a --help later on the line is
  // still seen.
  void fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }

  void bad_value(std::string_view value, std::string_view shown, std::string_view expected) {
    fail(cat({"invalid argument '", value, "' for '", shown, "': ", expected}));
  }

  void take_margins(std::string_view value, std::string_view shown) {
    if (value == "auto") {
      // Restores the default state, so "auto" undoes an earlier L,R.
      o_.margins = {};
      return;
    }
    const std::size_t comma = value.find(',');
    int left = 0;
    int right = 0;
    // The comma test must come first, since the substr calls rely on its position. "2,72" gives 2
    // and 72; "2,72,1" fails because "72,1" is not all digits.
    if (comma == std::string_view::npos || !parse_number(value.substr(0, comma), INT_MAX, left) ||
        !parse_number(value.substr(comma + 1), INT_MAX, right) || left < 1 ||
        (right != 0 && right < left)) {
      bad_value(value, shown, "auto, or L,R with 1 <= L <= R, or R = 0 for no right margin");
      return;
    }
    o_.margins.automatic = false;
    o_.margins.margins = {left, right};
  }

  ProgramOptions& o_;      // the options being filled
  std::string error_;      // the first fault found
  bool tree_ = false;      // --tree or --root given
  std::string tree_word_;  // the first of them, for the message
  bool help_ = false;      // --help or -h given
  bool version_ = false;   // --version given
};

}  // namespace

// A lone "-" also selects the program form, where the parser takes it as an operand.
bool is_program_form(int argc, char** argv) {
  // "--version" as the sole argument belongs to the report form, although it begins with '-'; with
  // other arguments beside it the parser handles it.
  if (argc == 2 && std::string_view(argv[1]) == "--version") return false;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') return true;
  }
  return false;
}

// Every element of args is read as an option or operand, so the program name must not be among
// them. error is written only when kError is returned.
ProgramCommand parse_program_command_line(const std::vector<std::string_view>& args,
                                          ProgramOptions& options, std::string& error) {
  // Drops whatever the caller's object held, since the list options would otherwise add to old
  // entries.
  options = ProgramOptions{};
  Parser p(options);
  bool dashes = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // The size test guards arg[0] against an empty argument and makes "-" an operand. Because
    // dashes is tested first, a second "--" is an operand too.
    if (dashes || arg.size() < 2 || arg[0] != '-') {
      p.operand(arg, dashes);
    } else if (arg == "--") {
      dashes = true;
    } else if (arg[1] == '-') {
      p.long_option(args, i);
    } else {
      p.short_options(args, i);
    }
  }
  return p.finish(error);
}

// Writes to the sink it is given, so the caller chooses where the help goes.
void show_program_help(ByteSink& out) {
  for (std::string_view line : kHelp) show_line(out, line);
}

}  // namespace zekra
