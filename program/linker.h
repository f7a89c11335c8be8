// Linking the sources of a program into one model: name lookup from the inside out, the
// program's outer names across sources, external names, hidden names, order, ids and roots.
#pragma once

#include <string>
#include <vector>

#include "program/diagnostic.h"
#include "program/model.h"
#include "program/reader.h"

namespace zekra::program {

// Links the parsed sources (parsed[i] read from sources[i]) in their order. hide holds the
// --hide names as given (folded and empty ones ignored here). Duplicate outer names and hidden
// names the program does not hold are reported in diagnostics. With for_each the sources'
// own parts of the work run through it (the model does not depend on how); without, one
// source after another.
Model link_program(std::vector<Source> sources, std::vector<ParsedSource> parsed,
                   const std::vector<std::string>& hide, std::vector<Diagnostic>& diagnostics,
                   const ForEachIndex& for_each = {});

}  // namespace zekra::program
