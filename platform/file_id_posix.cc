// File identity on POSIX systems: the device and inode numbers that stat(2) gives.
// The path is taken as the directory search takes it ("\" as "/").
#include <sys/stat.h>

#include <string>

#include "platform/dir_search.h"
#include "platform/file_id.h"

namespace zekra {

bool file_id_of(std::string_view path, FileId& id) {
  struct stat st;
  if (stat(os_path(path).c_str(), &st) != 0) return false;
  id.volume = static_cast<std::uint64_t>(st.st_dev);
  id.index = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

}  // namespace zekra
