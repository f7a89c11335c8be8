// Directory search on Windows: FindFirstFileA/FindNextFileA over the pattern as given, with
// "\" or "/" as separators and an "X:" drive prefix; ordinary files only, no names beginning
// with ".", each matched by its own name, in the system's order.
#include <windows.h>

#include <string>

#include "platform/dir_search.h"

namespace zekra {
namespace {

constexpr DWORD kNotOrdinary = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                               FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;

// Whether name matches the pattern's last component (both in upper case), "?" taken as "*"
// and a trailing "." or ".*" as nothing: looser than the system, so that only a name that
// plainly does not match is told apart.
bool loosely_matches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t mark = 0;
  const auto wild = [&](std::size_t at) { return pattern[at] == '*' || pattern[at] == '?'; };
  while (n < name.size()) {
    if (p < pattern.size() && wild(p)) {
      star = p++;
      mark = n;
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && wild(p)) ++p;
  return p == pattern.size();
}

// The text in upper case as the system folds it (full-width and other letters of the code
// page too), for comparing without regard to case as its search does.
std::string upper(std::string_view text) {
  std::string out(text);
  if (!out.empty()) CharUpperBuffA(out.data(), static_cast<DWORD>(out.size()));
  return out;
}

bool long_name_matches(std::string_view pattern_text, std::string_view name_text) {
  const std::string folded_pattern = upper(pattern_text);
  const std::string name = upper(name_text);
  std::string_view pattern = folded_pattern;
  if (loosely_matches(pattern, name)) return true;
  while (!pattern.empty() && (pattern.back() == '.' || pattern.back() == '*')) {
    if (pattern.back() == '*' && (pattern.size() < 2 || pattern[pattern.size() - 2] != '.')) break;
    pattern.remove_suffix(pattern.back() == '*' ? 2 : 1);
    if (loosely_matches(pattern, name)) return true;
  }
  return false;
}

}  // namespace

std::string os_path(std::string_view path) {
  return std::string(path);
}

std::size_t directory_length_of(std::string_view pattern) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\' || c == '/' || c == ':') {
      n = i + 1;
    } else if (IsDBCSLeadByte(static_cast<BYTE>(c)) && i + 1 < pattern.size()) {
      ++i;  // its second byte may be 0x5C, which is then no "\\"
    }
  }
  return n;
}

void list_matches(std::string_view pattern, std::vector<std::string>& names) {
  const std::string p(pattern);
  if (p.empty()) return;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(p.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return;
  // The whole list is taken now, so that the reports written during the run, in the very
  // directory searched, are never delivered as sources.
  const std::string_view last = std::string_view(p).substr(directory_length_of(p));
  do {
    if ((data.dwFileAttributes & kNotOrdinary) != 0 || data.cFileName[0] == '.') continue;
    // A name beyond 8.3 characters is matched by its short name too, so that "*.PLI" finds
    // PROG1.PLI~ (PROG1~1.PLI) and LONGNAME.PLIX: such a name counts only when it matches.
    if (data.cAlternateFileName[0] != '\0' && !long_name_matches(last, data.cFileName)) continue;
    names.emplace_back(data.cFileName);
  } while (FindNextFileA(h, &data));
  // A directory that fails part-way is a search that cannot be made, not a shorter list.
  if (GetLastError() != ERROR_NO_MORE_FILES) names.clear();
  FindClose(h);
}

}  // namespace zekra
