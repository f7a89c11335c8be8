// c_GETFNAME: the program's own wrapper of the directory search, four arguments by reference.
// Mode "0" finds the first match of pattern, "1" the next; code "0" found, "1" no more, "9" none.
#pragma once

#include <cstddef>

namespace zekra {

inline constexpr std::size_t kSearchPatternSize = 33;  // 32 bytes and a NUL
inline constexpr std::size_t kSearchResultSize = 256;  // a whole file name and a NUL

// pattern: NUL-ended; mode: one character; name: kSearchResultSize bytes, receives the
// found name NUL-ended; code: receives exactly one character.
void c_GETFNAME(const char* pattern, const char* mode, char* name, char* code);

}  // namespace zekra
