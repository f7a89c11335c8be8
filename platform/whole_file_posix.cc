// Reading a whole file on POSIX systems: opened without blocking, so that a FIFO cannot stall
// the run, then read to its end in as few reads as its size allows.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dir_search.h"
#include "platform/file_calls.h"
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
  // A regular file is read without blocking as well (see read_some).
  const auto size = static_cast<std::size_t>(st.st_size);
  // Taking the room may fail for a file larger than the memory there is: the descriptor is
  // closed on the way out.
  std::size_t len = 0;
  try {
    // One byte more than the size, so that a file that grew is still read to its end.
    buffer.make_room(size + 1);
    for (;;) {
      const std::span<char> room = buffer.room_after(len);
      const std::size_t asked = room.size();
      const long n = file_calls::read_some(fd, room.data(), asked);
      if (n < 0) {
        reason = std::strerror(errno);
        ::close(fd);
        return false;
      }
      if (n == 0) break;
      len += static_cast<std::size_t>(n);
      if (read_reached_end(size, asked, static_cast<std::size_t>(n), len)) break;
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  buffer.set_size(len);
  return true;
}

}  // namespace zekra
