// The search state of c_GETFNAME lives here, one record that each find-first replaces.
// The result area holds any name a system delivers; it is never overrun.
#include "driver/getfname.h"

#include <cstring>
#include <string_view>

#include "platform/dir_search.h"

namespace zekra {
namespace {

DirSearch g_search;
// Bytes of each found name that the target's directory part holds already (see find_first).
std::size_t g_held = 0;

// The target's directory part as the command line takes it: through its last "\\", "/" or
// ":".
std::size_t target_dir_length(std::string_view pattern) {
  const std::size_t k = pattern.find_last_of("\\/:");
  return k == std::string_view::npos ? 0 : k + 1;
}

// From the name s found on, the first that is more than what the directory part holds.
SearchStatus past_held(SearchStatus s, std::string_view& found) {
  while (s == SearchStatus::kFound && found.size() <= g_held) s = find_next(g_search, found);
  return s;
}

// The first match of pattern. The source path is the target's directory part followed by
// the name; where that part ends at a ":" within the last component (a drive letter on DOS, an
// ordinary byte here), every name found begins with what stands between the last separator
// and the ":", which is then left out of the names. Wildcards there would leave no path.
SearchStatus find_first_name(std::string_view pattern, std::string_view& found) {
  const std::size_t dir = target_dir_length(pattern);
  const std::size_t searched = directory_length_of(pattern);
  g_held = dir > searched ? dir - searched : 0;
  if (pattern.substr(searched, g_held).find_first_of("*?[") != std::string_view::npos) {
    g_search = DirSearch();
    return SearchStatus::kFailed;
  }
  return past_held(find_first(g_search, pattern, found), found);
}

SearchStatus find_next_name(std::string_view& found) {
  return past_held(find_next(g_search, found), found);
}

void deliver(std::string_view found, char* name) {
  found.remove_prefix(g_held);
  const std::size_t n = found.size() < kSearchResultSize - 1 ? found.size() : kSearchResultSize - 1;
  std::memcpy(name, found.data(), n);
  name[n] = '\0';
}

}  // namespace

void c_GETFNAME(const char* pattern, const char* mode, char* name, char* code) {
  std::string_view found;
  if (mode[0] == '0') {
    if (find_first_name(pattern, found) != SearchStatus::kFound) {
      *code = '9';
      return;
    }
  } else if (find_next_name(found) != SearchStatus::kFound) {
    *code = '1';
    return;
  }
  deliver(found, name);
  *code = '0';
}

}  // namespace zekra
