// The search state of c_GETFNAME lives here, one record that each find-first replaces.
// The result area holds any name a system delivers; it is never overrun.
#include "driver/getfname.h"

#include <cstring>
#include <string_view>

#include "platform/dir_search.h"

namespace zekra {
namespace {

DirSearch g_search;

void deliver(std::string_view found, char* name) {
  const std::size_t n = found.size() < kSearchResultSize - 1 ? found.size() : kSearchResultSize - 1;
  std::memcpy(name, found.data(), n);
  name[n] = '\0';
}

}  // namespace

void c_GETFNAME(const char* pattern, const char* mode, char* name, char* code) {
  std::string_view found;
  if (mode[0] == '0') {
    if (find_first(g_search, pattern, found) != SearchStatus::kFound) {
      *code = '9';
      return;
    }
  } else if (find_next(g_search, found) != SearchStatus::kFound) {
    *code = '1';
    return;
  }
  deliver(found, name);
  *code = '0';
}

}  // namespace zekra
