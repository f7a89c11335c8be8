// Reading a whole file on POSIX systems: opened without blocking, so that a FIFO cannot stall
// the run, then read to its end in as few reads as its size allows.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dir_search.h"
#include "platform/whole_file.h"

namespace zekra {

bool read_whole_file(std::string_view path, std::string& bytes, std::string& reason, FileId* id) {
  // The buffer keeps its size from the last file until the read: growing a string fills the
  // new bytes with zeros, which the read would overwrite anyway.
  const int fd = ::open(os_path(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    bytes.clear();
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    reason = std::strerror(errno);
    ::close(fd);
    bytes.clear();
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    reason = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    ::close(fd);
    bytes.clear();
    return false;
  }
  if (id) *id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  fcntl(fd, F_SETFL, 0);
  // One byte more than the size, so that a file that grew is still read to its end.
  std::size_t cap = static_cast<std::size_t>(st.st_size) + 1;
  if (bytes.size() < cap) bytes.resize(cap);
  cap = bytes.size();
  std::size_t len = 0;
  for (;;) {
    if (len == cap) {
      cap *= 2;
      bytes.resize(cap);
    }
    const ssize_t n = ::read(fd, bytes.data() + len, cap - len);
    if (n < 0) {
      if (errno == EINTR) continue;
      reason = std::strerror(errno);
      ::close(fd);
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    len += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(len);
  return true;
}

}  // namespace zekra
