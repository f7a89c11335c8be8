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

bool read_whole_file(std::string_view path, FileBuffer& buffer, std::string& reason, FileId* id) {
  buffer.set_size(0);
  const int fd = ::open(os_path(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    reason = std::strerror(errno);
    ::close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    reason = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    ::close(fd);
    return false;
  }
  if (id) *id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  // A regular file is read without blocking as well: the flag is cleared only should the
  // system refuse a read for it.
  bool blocking = false;
  const auto size = static_cast<std::size_t>(st.st_size);
  // One byte more than the size, so that a file that grew is still read to its end.
  buffer.make_room(size + 1);
  char* data = buffer.data();
  std::size_t cap = buffer.capacity();
  std::size_t len = 0;
  for (;;) {
    if (len == cap) {
      buffer.grow(len);
      data = buffer.data();
      cap = buffer.capacity();
    }
    const std::size_t asked = cap - len;
    const ssize_t n = ::read(fd, data + len, asked);
    if (n < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if ((error == EAGAIN || error == EWOULDBLOCK) && !blocking) {
        blocking = true;
        const int flags = fcntl(fd, F_GETFL);
        if (flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) continue;
      }
      reason = std::strerror(error);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    len += static_cast<std::size_t>(n);
    // A read of a regular file gives less than asked only at the end the file had then: once
    // as much as its size at opening is read, a further read would only return nothing. A
    // file of no size (as the system's own files of text show themselves) is read until a
    // read returns nothing, since its reads may stop short anywhere.
    if (size > 0 && static_cast<std::size_t>(n) < asked && len >= size) break;
  }
  ::close(fd);
  buffer.set_size(len);
  return true;
}

}  // namespace zekra
