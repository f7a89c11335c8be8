// Directory walks on POSIX systems: readdir over a list of directories still to read, with
// the entry's type from readdir where it gives one and from fstatat where it does not.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/dir_search.h"
#include "platform/dir_walk.h"

namespace zekra {
namespace {

FileId id_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::string joined(std::string_view dir, std::string_view name) {
  std::string p(dir);
  if (!p.empty() && p.back() != '/' && p.back() != '\\') p += '/';
  p += name;
  return p;
}

}  // namespace

PathKind path_kind(std::string_view path, FileId& id) {
  struct stat st;
  if (path.empty()) return PathKind::kMissing;
  if (stat(os_path(path).c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return PathKind::kMissing;
    return errno == ENAMETOOLONG ? PathKind::kTooLong : PathKind::kUnseen;
  }
  if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
  if (!S_ISREG(st.st_mode)) return PathKind::kOther;
  id = id_of(st);
  return PathKind::kFile;
}

bool walk_directory(std::string_view dir, bool (*keep)(std::string_view name),
                    std::vector<WalkedFile>& files, std::vector<WalkProblem>& problems, bool ids) {
  std::vector<std::string> pending{std::string(dir)};
  bool top = true;
  while (!pending.empty()) {
    const std::string path = std::move(pending.back());
    pending.pop_back();
    DIR* d = opendir(os_path(path).c_str());
    if (!d) {
      problems.push_back({path, std::strerror(errno)});
      if (top) return false;
      continue;
    }
    top = false;
    const int dfd = dirfd(d);
    for (;;) {
      // The end of the directory, or a failure to read on (then told about: the names not
      // read are not lost without a word).
      errno = 0;
      const dirent* const e = readdir(d);
      if (e == nullptr) {
        if (errno != 0) problems.push_back({path, std::strerror(errno)});
        break;
      }
      if (e->d_name[0] == '.') continue;
      struct stat st;
      unsigned char type = e->d_type;
      // A name the walk may not look at (a directory that can be read but not searched, a
      // failing disk) is told about; one that vanished, or a link to nothing or in a loop,
      // is passed over.
      const auto unseen = [&] {
        if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR)
          problems.push_back({joined(path, e->d_name), std::strerror(errno), false});
      };
      if (type == DT_UNKNOWN) {
        if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
          unseen();
          continue;
        }
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
      }
      const bool taken = (type == DT_REG || type == DT_LNK) && keep(e->d_name);
      // A path takes every '\' for '/', so no path reaches a name that holds one.
      if ((type == DT_DIR || taken) && std::strchr(e->d_name, '\\') != nullptr) {
        problems.push_back({joined(path, e->d_name),
                            "its name holds '\\', which paths take for '/'", type == DT_DIR});
        continue;
      }
      if (type == DT_DIR) {
        pending.push_back(joined(path, e->d_name));
        continue;
      }
      if (!taken) continue;
      if (!ids && e->d_type == DT_REG) {
        files.push_back({joined(path, e->d_name), {}, false});
        continue;
      }
      // A link counts when it reaches a regular file; a link to a directory is not followed.
      if (fstatat(dfd, e->d_name, &st, 0) != 0) {
        unseen();
        continue;
      }
      if (!S_ISREG(st.st_mode)) continue;
      files.push_back({joined(path, e->d_name), id_of(st)});
    }
    closedir(d);
  }
  return true;
}

}  // namespace zekra
