// File identity on POSIX systems: the device and inode numbers that stat(2) gives, and the
// one look at a path that lstat(2) gives. The path is taken as the directory search takes
// it ("\" as "/").
#include <sys/stat.h>

#include <string>

#include "platform/dir_search.h"
#include "platform/file_calls.h"
#include "platform/file_id.h"
#include "platform/files.h"

namespace zekra {
namespace {

FileId id_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISLNK(mode)) return FileKind::kLink;
  return FileKind::kOther;
}

}  // namespace

bool file_id_of(std::string_view path, FileId& id) {
  struct stat st;
  if (stat(os_path(path).c_str(), &st) != 0) return false;
  id = id_of(st);
  return true;
}

void file_info_of(std::string_view path, FileInfo& info) {
  info = {};
  char p[kPathCapacity];
  struct stat st;
  if (!file_calls::copy_path(path, p) || lstat(p, &st) != 0) return;
  info.kind = kind_of(st.st_mode);
  info.links = static_cast<std::uint64_t>(st.st_nlink);
  info.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  info.owner = static_cast<std::uint64_t>(st.st_uid);
  info.size = static_cast<std::uint64_t>(st.st_size);
  if (info.kind == FileKind::kLink) {
    info.has_id = stat(p, &st) == 0;  // a link to nothing names no file
    if (!info.has_id) return;
  } else {
    info.has_id = true;
  }
  info.id = id_of(st);
}

}  // namespace zekra
