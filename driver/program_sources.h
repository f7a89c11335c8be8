// Reading and analysing the sources of a program, up to N at once: each result is placed at
// its source's index, so the outcome does not depend on how many run side by side.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "driver/program_operands.h"
#include "platform/file_id.h"
#include "program/diagnostic.h"
#include "program/parsed_source.h"
#include "program/reader.h"

namespace zekra {

struct SourceResult {
  bool read = false;                             // the file could be read
  std::string reason;                            // why not, when it could not
  program::ParsedSource parsed;                  // what reading it gave
  std::vector<program::Diagnostic> diagnostics;  // the reader's warnings, in order
  bool has_id = false;                           // id was learnt (asked for by the list)
  FileId id{};                                   // the file's identity, learnt on reading
};

// The number of sources read at once for -j jobs (0: the number of processors).
int job_count(int jobs);

// Runs task(i) for every i below count on at most jobs threads (the calling thread one of
// them); returns when all are done.
void for_each_index(std::size_t count, int jobs, const std::function<void(std::size_t)>& task);

// Reads every source of the list and analyses it; at most jobs of them at once (at least
// one). The sources whose ids the list does not know learn them.
std::vector<SourceResult> read_sources(const SourceList& list,
                                       const program::MarginsSetting& margins, int jobs);

// Once the ids are known: takes out each source that is a file taken before under another
// path (with its result), as the list would have without them, and every source that no
// longer names a file.
void keep_first_paths(SourceList& list, std::vector<SourceResult>& results);

}  // namespace zekra
