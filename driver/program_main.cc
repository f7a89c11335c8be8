// The program form's run: command line, operands, reading the sources, linking them,
// choosing the part shown and writing the view; diagnostics on standard error, those about the
// sources in source order, before the view is written.
#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/program_command_line.h"
#include "driver/program_operands.h"
#include "driver/program_options.h"
#include "driver/program_output.h"
#include "driver/program_sources.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "program/linker.h"
#include "program/part.h"
#include "program/views.h"

namespace zekra {
namespace {

constexpr int kUnmatched = 1;
constexpr int kTrouble = 2;

void say(ByteSink& err, std::string_view text) {
  std::string line = "zekra: ";
  line += text;
  line += '\n';
  err.write(line.data(), line.size());
}

// One diagnostic, placed by the order of the source it is about (those about no source
// last) and its line, for printing in source order.
struct Placed {
  std::size_t order;  // the source's place in the list of paths
  int line;           // its line, 0 for the whole file
  std::string text;   // the text after "zekra: "
};

// Gathers the run's diagnostics and prints them in source order.
class Diagnostics {
 public:
  explicit Diagnostics(const std::vector<std::string>& paths) : paths_(paths) {}

  void add(std::size_t order, const program::Diagnostic& d) {
    std::string text;
    if (order < paths_.size()) {
      text = paths_[order];
      if (d.line > 0) {
        text += ':';
        text += std::to_string(d.line);
      }
      text += ": ";
    }
    text += d.message;
    placed_.push_back({order, order < paths_.size() ? d.line : 0, std::move(text)});
  }

  // The lines go out in large writes rather than one write each.
  void print(ByteSink& err) {
    std::stable_sort(placed_.begin(), placed_.end(), [](const Placed& a, const Placed& b) {
      return a.order != b.order ? a.order < b.order : a.line < b.line;
    });
    constexpr std::size_t kChunk = 1 << 16;
    std::string lines;
    for (const Placed& p : placed_) {
      lines += "zekra: ";
      lines += p.text;
      lines += '\n';
      if (lines.size() >= kChunk) {
        err.write(lines.data(), lines.size());
        lines.clear();
      }
    }
    if (!lines.empty()) err.write(lines.data(), lines.size());
    placed_.clear();
  }

 private:
  const std::vector<std::string>& paths_;  // the sources' paths, by source number
  std::vector<Placed> placed_;             // the diagnostics held until they are written
};

// Writes the chosen view of the part.
bool write_view(const program::Model& model, const program::Part& part,
                const ProgramOptions& options, const program::ForEachIndex& for_each,
                ByteSink& out) {
  switch (options.format) {
    case ViewFormat::kJson:
      return program::write_json(model, part, out, for_each);
    case ViewFormat::kDot:
      return program::write_dot(model, part, out);
    case ViewFormat::kText:
      return program::write_text(model, part, options.text, out);
  }
  return false;
}

// What the run made that is in use up to its end: kept, and reachable, until the process
// ends, which frees it at once rather than block by block.
struct Kept {
  program::Model model;  // the linked program
  program::Part part;    // the part of it shown
};

Kept& kept_until_exit() {
  static Kept* const kept = new Kept;
  return *kept;
}

// The run after the command line: returns the exit status. The view goes to out (or to the
// -o file), every diagnostic to err; out_failed tells that out did not take the view.
int run_program_form(const ProgramOptions& options, ByteSink& out, ByteSink& err,
                     bool& out_failed) {
  int status = 0;
  // With the default jobs, the workers start while the operands are expanded.
  Workers workers;
  const auto jobs = static_cast<std::size_t>(job_count(options.jobs));
  if (options.jobs <= 0) workers.start_in_background(jobs);
  // Only a view written to a file needs every source's id before reading: the others learn
  // theirs as they are read.
  SourceList list = expand_operands(options.operands, !options.output.empty());
  for (const std::string& w : list.warnings) say(err, w);
  if (list.unmatched) status = kUnmatched;
  if (list.unreadable) status = kTrouble;
  // A view written over one of its own sources would destroy the source.
  if (!options.output.empty() && is_a_source(list, options.output)) {
    say(err, options.output + ": is one of the sources; the view would replace it");
    return kTrouble;
  }

  // More workers than sources would have nothing to do.
  workers.start(std::clamp<std::size_t>(list.paths.size(), 1, jobs));
  SourceResults read = read_sources(list, options.margins, workers);
  keep_first_paths(list, read);
  std::vector<SourceResult>& results = read.results;
  Diagnostics diagnostics(list.paths);
  std::vector<program::Source> sources;
  // The analyses of the sources read, in place: those of sources not read are taken out.
  std::vector<program::ParsedSource>& parsed = read.analyses;
  std::vector<std::size_t> order;  // per source of the model: its place in the list of paths
  // Per worker: the sources of the model it read, in order.
  std::vector<std::vector<std::size_t>> read_by(workers.count());
  sources.reserve(results.size());
  order.reserve(results.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    SourceResult& r = results[i];
    if (!r.read) {
      diagnostics.add(i, {0, 0, r.reason});
      status = kTrouble;
      continue;
    }
    for (const program::Diagnostic& d : r.diagnostics) diagnostics.add(i, d);
    read_by[r.reader].push_back(sources.size());
    if (sources.size() != i) parsed[sources.size()] = std::move(parsed[i]);
    sources.push_back({list.paths[i], parsed[sources.size()].margins});
    order.push_back(i);
  }
  parsed.resize(sources.size());
  results.clear();

  // Tasks for any worker free.
  const auto shared = [&](std::size_t count, const std::function<void(std::size_t)>& task) {
    workers.share(count, [&](std::size_t i, std::size_t) { task(i); });
  };
  // Each source is linked by the worker that read it, which frees what reading it made.
  const std::size_t source_count = sources.size();
  const auto by_reader = [&](std::size_t count, const std::function<void(std::size_t)>& task) {
    if (count != source_count) return shared(count, task);
    workers.each([&](std::size_t worker) {
      for (std::size_t s : read_by[worker]) task(s);
    });
  };
  std::vector<program::Diagnostic> found;
  Kept& kept = kept_until_exit();
  kept.model =
      program::link_program(std::move(sources), std::move(parsed), options.hide, found, by_reader);
  const program::Model& model = kept.model;
  kept.part = program::select_part(model, options.request, found);
  const program::Part& part = kept.part;
  for (const program::Diagnostic& d : found) {
    const bool about_source = d.source >= 0 && static_cast<std::size_t>(d.source) < order.size();
    diagnostics.add(about_source ? order[d.source] : list.paths.size(), d);
  }
  diagnostics.print(err);
  // JSON and DOT are UTF-8: paths in another code page are turned into it for them.
  if (options.format != ViewFormat::kText) {
    for (program::Source& s : kept.model.sources) s.path = path_as_utf8(s.path);
  }

  if (options.output.empty()) {
    out_failed = !write_view(model, part, options, shared, out);
    return out_failed ? kTrouble : status;
  }
  ViewFile file;
  if (!file.create(options.output)) {
    say(err, options.output + ": " + file.reason());
    return kTrouble;
  }
  if (!write_view(model, part, options, shared, file) || !file.commit()) {
    say(err, options.output + ": " + file.reason());
    file.abandon();
    return kTrouble;
  }
  return status;
}

// The run after its console is set up: the command line, then what it asks for.
int run_command_line(int argc, char** argv, Console& console, ErrorConsole& err) {
  ProgramOptions options;
  std::string error;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  int status = 0;
  bool out_failed = false;
  switch (parse_program_command_line(args, options, error)) {
    case ProgramCommand::kHelp:
      show_program_help(console);
      break;
    case ProgramCommand::kVersion:
      show_banner(console);
      break;
    case ProgramCommand::kError:
      say(err, error);
      err.write("Try 'zekra --help'.\n", 20);
      status = kTrouble;
      break;
    case ProgramCommand::kRun:
      status = run_program_form(options, console, err, out_failed);
      break;
  }
  if (!console.flush() || out_failed) {
    if (console.failed()) {
      console.show_failure();
    } else {
      say(err, "write error: standard output");
    }
    status = kTrouble;
  }
  return status;
}

}  // namespace

int program_main(int argc, char** argv) {
  install_signal_handlers();
  start_console();
  Console console;
  ErrorConsole err;
  try {
    return run_command_line(argc, argv, console, err);
  } catch (const std::bad_alloc&) {
    // A program too large for the memory there is: no view; an -o file's temporary file
    // was removed as the run unwound. The message takes no memory of its own.
    static constexpr char kNoMemory[] = "zekra: not enough memory to make the view\n";
    err.write(kNoMemory, sizeof kNoMemory - 1);
    console.flush();  // what the view had shown so far
    return kTrouble;
  }
}

}  // namespace zekra
