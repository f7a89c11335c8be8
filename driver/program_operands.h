// The program form's operands turned into its sources: files as named, directories walked,
// patterns matched; in operand order, each file once under the path it was first reached by.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_id.h"

namespace zekra {

struct SourceList {
  std::vector<std::string> paths;     // the sources, in order
  std::vector<FileId> ids;            // per source: the file on disk (zero when not a file)
  std::vector<bool> id_unknown;       // per source: its id is still to be learnt (see below)
  bool ids_unknown = false;           // some source's id is still to be learnt
  std::vector<std::string> warnings;  // "PATH: message" lines, in operand order
  bool unmatched = false;             // an operand named nothing and matched nothing
  bool unreadable = false;            // a directory below an operand could not be read
};

// True for a name that ends in ".pli" or ".pl1" in any letter case.
bool is_source_name(std::string_view name);

// With ids false, the files that directory walks find are taken without a look at each:
// their ids are learnt when they are read, and a file reached by a second path is taken
// out only then (see keep_first_paths).
SourceList expand_operands(const std::vector<std::string>& operands, bool ids = true);

// True when path names an existing file that is one of the sources.
bool is_a_source(const SourceList& list, std::string_view path);

}  // namespace zekra
