// Reading one source: lines and margins, tokens, statements, blocks and declarations.
// The result holds owned copies of what linking needs, so the file's bytes can go.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "program/diagnostic.h"
#include "program/model.h"
#include "program/parsed_source.h"

namespace zekra::program {

// How the margins of a source are chosen.
struct MarginsSetting {
  bool automatic = true;  // decide per source (PROCESS line, fixed or free form)
  Margins margins;        // the columns to use when not automatic
};

// Reads a whole source held in memory. Pure: safe to call for several sources at once.
// Warnings go to diagnostics with source == -1 (the caller knows which source it read).
ParsedSource read_source(std::string_view bytes, const MarginsSetting& setting,
                         std::vector<Diagnostic>& diagnostics);

// read_source for the size bytes at bytes, which the caller gives up: with room for 16
// bytes more (room bytes at bytes in all), the lines' text within margins is copied over
// them, and they are left changed.
ParsedSource read_source(char* bytes, std::size_t size, std::size_t room,
                         const MarginsSetting& setting, std::vector<Diagnostic>& diagnostics);

}  // namespace zekra::program
