// Directory search on Windows: FindFirstFileA/FindNextFileA over the pattern as given, with
// "\" or "/" as separators and an "X:" drive prefix; ordinary files only, in the system's order.
#include <windows.h>

#include "platform/dir_search.h"

namespace zekra {
namespace {

constexpr DWORD kNotOrdinary = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                               FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;

}  // namespace

std::string os_path(std::string_view path) {
  return std::string(path);
}

SearchStatus find_first(DirSearch& s, std::string_view pattern, std::string_view& name) {
  s.names.clear();
  s.next = 0;
  const std::string p(pattern);
  if (p.empty()) return SearchStatus::kFailed;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(p.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return SearchStatus::kFailed;
  // The whole list is taken now, so that the reports written during the run, in the very
  // directory searched, are never delivered as sources.
  do {
    if ((data.dwFileAttributes & kNotOrdinary) == 0) s.names.emplace_back(data.cFileName);
  } while (FindNextFileA(h, &data));
  FindClose(h);
  if (s.names.empty()) return SearchStatus::kFailed;
  name = s.names[s.next++];
  return SearchStatus::kFound;
}

}  // namespace zekra
