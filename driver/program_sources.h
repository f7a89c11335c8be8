// Reading and analysing the sources of a program, up to N at once: each result is placed at
// its source's index, so the outcome does not depend on how many run side by side.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "program/diagnostic.h"
#include "program/parsed_source.h"
#include "program/reader.h"

namespace zekra {

struct SourceResult {
  bool read = false;                             // the file could be read
  std::string reason;                            // why not, when it could not
  program::ParsedSource parsed;                  // what reading it gave
  std::vector<program::Diagnostic> diagnostics;  // the reader's warnings, in order
};

// The number of sources read at once for -j jobs (0: the number of processors).
int job_count(int jobs);

// Runs task(i) for every i below count on at most jobs threads (the calling thread one of
// them); returns when all are done.
void for_each_index(std::size_t count, int jobs, const std::function<void(std::size_t)>& task);

// Reads every path and analyses it; at most jobs of them at once (at least one).
std::vector<SourceResult> read_sources(const std::vector<std::string>& paths,
                                       const program::MarginsSetting& margins, int jobs);

}  // namespace zekra
