// Directory search on POSIX systems: readdir over the pattern's directory, fnmatch on
// the last component, regular files only (links followed), no names beginning with ".".
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/dir_search.h"

namespace zekra {

std::string os_path(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

std::size_t directory_length_of(std::string_view pattern) {
  const std::size_t slash = pattern.find_last_of("/\\");
  return slash == std::string_view::npos ? 0 : slash + 1;
}

void list_matches(std::string_view pattern, std::vector<std::string>& names) {
  const std::string p = os_path(pattern);
  const std::size_t slash = p.rfind('/');
  const std::string dir =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  const std::string last = slash == std::string::npos ? p : p.substr(slash + 1);
  if (last.empty()) return;

  DIR* d = opendir(dir.c_str());
  if (!d) return;
  const int dfd = dirfd(d);
  for (;;) {
    errno = 0;
    const dirent* const e = readdir(d);
    if (e == nullptr) {
      // A directory that fails part-way is a search that cannot be made, not a shorter
      // list of matches.
      if (errno != 0) names.clear();
      break;
    }
    if (e->d_name[0] == '.') continue;
    if (fnmatch(last.c_str(), e->d_name, 0) != 0) continue;
    bool regular = e->d_type == DT_REG;
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      struct stat st;
      regular = fstatat(dfd, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    if (regular) names.emplace_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
}

}  // namespace zekra
