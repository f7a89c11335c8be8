// Directory search for a target pattern: find first and find next over regular files.
// The list of matches is fixed when the search starts and delivered in byte order on POSIX
// systems, in the order the system gives them on Windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zekra {

struct DirSearch {
  std::vector<std::string> names;  // the matching names, without directory, in delivery order
  std::size_t next = 0;            // the next name to deliver
};

enum class SearchStatus { kFound, kNoMore, kFailed };

// Starts a search for pattern (its last component may hold "*", "?" and, on POSIX systems,
// "[...]"); kFound with the first name, or kFailed when nothing matches or the search cannot be
// made.
SearchStatus find_first(DirSearch& s, std::string_view pattern, std::string_view& name);

// kFound with the next name, or kNoMore.
inline SearchStatus find_next(DirSearch& s, std::string_view& name) {
  if (s.next >= s.names.size()) return SearchStatus::kNoMore;
  name = s.names[s.next++];
  return SearchStatus::kFound;
}

// Each system's own search under find_first: appends the names matching pattern to names in
// delivery order; none when nothing matches or the search cannot be made.
void list_matches(std::string_view pattern, std::vector<std::string>& names);

// The length of the directory part of pattern, its last separator included (0 for none): the
// path that the names a search delivers stand in. On Windows a drive prefix ("X:") counts too,
// and the second byte of a double-byte character is no separator.
std::size_t directory_length_of(std::string_view pattern);

// The path as the operating system takes it: on POSIX systems every "\" becomes "/"; Windows
// takes it unchanged.
std::string os_path(std::string_view path);

}  // namespace zekra
