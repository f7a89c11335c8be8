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

void list_matches(std::string_view pattern, std::vector<std::string>& names) {
  const std::string p(pattern);
  if (p.empty()) return;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(p.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return;
  // The whole list is taken now, so that the reports written during the run, in the very
  // directory searched, are never delivered as sources.
  do {
    if ((data.dwFileAttributes & kNotOrdinary) == 0) names.emplace_back(data.cFileName);
  } while (FindNextFileA(h, &data));
  FindClose(h);
}

}  // namespace zekra
