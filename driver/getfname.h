// c_GETFNAME: the program's own wrapper of the directory search, four arguments by reference.
// Mode "0" finds the first match of pattern, "1" the next; code "0" found, "1" no more, "9" none.
#pragma once

#include <cstddef>

#include "driver/command_line.h"

namespace zekra {

// The whole target and a NUL.
inline constexpr std::size_t kSearchPatternSize = kTargetWidth + 1;
// A whole file name and a NUL: more than any supported system's longest name takes in bytes.
inline constexpr std::size_t kSearchResultSize = 1024;

// pattern: NUL-ended; mode: one character; name: kSearchResultSize bytes, receives the
// found name NUL-ended; code: receives exactly one character.
void c_GETFNAME(const char* pattern, const char* mode, char* name, char* code);

}  // namespace zekra
