// The directory search the same on every system: the list of matches taken at the first
// find, over each system's own list_matches, and delivered from it.
#include "platform/dir_search.h"

namespace zekra {

SearchStatus find_first(DirSearch& s, std::string_view pattern, std::string_view& name) {
  s.names.clear();
  s.next = 0;
  list_matches(pattern, s.names);
  if (s.names.empty()) return SearchStatus::kFailed;
  return find_next(s, name);
}

}  // namespace zekra
