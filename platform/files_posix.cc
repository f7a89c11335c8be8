// Source and report files on POSIX systems: the source opened read only, and the system
// calls under the report's steps. The temporary file is a dot name beside the report.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/file_calls.h"
#include "platform/files.h"
#include "platform/whole_file.h"

namespace zekra {
namespace {

void on_fatal_signal(int sig) {
  file_calls::remove_unfinished_report();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Closes descriptors on a thread of its own, started at the first one. The last close of a
// replaced report frees its blocks, and a file system that discards freed blocks may wait
// for the disk there for milliseconds. A few are held at most; beyond, the caller closes.
class Closer {
 public:
  ~Closer() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();  // whatever is left is closed before the end
  }

  void close_later(int fd) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // Without a thread (the system gives none, under a limit on threads or on memory) or
      // room to note the descriptor, the caller closes it.
      if (held_ < kMostWaiting && started()) {
        try {
          waiting_.push_back(fd);
          ++held_;
          fd = -1;
        } catch (const std::bad_alloc&) {
        }
      }
    }
    if (fd >= 0)
      ::close(fd);
    else
      wake_.notify_one();
  }

 private:
  static constexpr std::size_t kMostWaiting = 64;  // descriptors held for the thread at most

  // Starts the thread at the first call; false when it could not be started (it is not
  // tried again).
  bool started() {
    if (!thread_.joinable() && !no_thread_) {
      try {
        thread_ = std::thread([this] { run(); });
      } catch (const std::system_error&) {
        no_thread_ = true;
      }
    }
    return thread_.joinable();
  }

  void run() {
    std::vector<int> taken;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (waiting_.empty()) return;
      taken.swap(waiting_);
      lock.unlock();
      for (const int fd : taken) ::close(fd);
      lock.lock();
      // Only now are they closed: until then they count against the most held.
      held_ -= taken.size();
      taken.clear();
    }
  }

  std::mutex mutex_;              // guards what follows
  std::condition_variable wake_;  // a descriptor came, or the process ends
  std::vector<int> waiting_;      // descriptors to close
  std::size_t held_ = 0;          // descriptors waiting or being closed by the thread
  bool stopping_ = false;         // the process is ending: close what is left, then stop
  bool no_thread_ = false;        // the thread could not be started
  std::thread thread_;            // the closing thread, once started
};

// Takes to one link further: false when it is no link (or cannot be looked at), with error
// set when the link cannot be followed.
bool one_link_further(char* to, int& error) {
  struct stat st;
  if (lstat(to, &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  char text[kPathCapacity];
  const ssize_t k = readlink(to, text, sizeof text - 1);
  if (k <= 0) {
    error = k == 0 ? ENOENT : errno;
    return false;
  }
  const std::size_t dir = text[0] == '/' ? 0 : file_calls::directory_length(to);
  if (dir + static_cast<std::size_t>(k) >= kPathCapacity) {
    error = ENAMETOOLONG;
    return false;
  }
  std::memcpy(to + dir, text, static_cast<std::size_t>(k));
  to[dir + static_cast<std::size_t>(k)] = '\0';
  return true;
}

// As many links as the system itself follows in one path.
constexpr int kMostLinks = 40;

// The descriptor number that name is, as the system writes it (no sign, no leading zero);
// -1 for none.
int descriptor_number(std::string_view name) {
  if (name.empty() || name.size() > 7 || (name[0] == '0' && name.size() > 1)) return -1;
  int v = 0;
  for (const char c : name) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// True when dir is, however spelt, the directory of this process's own descriptors:
// /proc/PID/fd or /proc/PID/task/TID/fd, or /dev/fd where the system has that of its own.
bool own_descriptor_directory(const char* dir) {
  char real[PATH_MAX];
  if (realpath(dir, real) == nullptr) return false;
  if (std::strcmp(real, "/dev/fd") == 0) return true;
  char own[32];
  const int n = std::snprintf(own, sizeof own, "/proc/%ld/", static_cast<long>(getpid()));
  if (n <= 0 || std::strncmp(real, own, static_cast<std::size_t>(n)) != 0) return false;
  std::string_view rest(real + n);
  if (rest == "fd") return true;
  if (rest.substr(0, 5) != "task/" || rest.size() < 4 || rest.substr(rest.size() - 3) != "/fd")
    return false;
  return descriptor_number(rest.substr(5, rest.size() - 8)) >= 0;  // a thread's number
}

// The descriptor of this process's own that path names (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N, in any spelling and through links); -1 for none.
int own_descriptor(const char* path) {
  char at[kPathCapacity];
  const std::size_t n = std::strlen(path);
  if (n >= kPathCapacity) return -1;
  std::memcpy(at, path, n + 1);
  int error = 0;
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    const std::size_t dir = file_calls::directory_length(at);
    const int fd = descriptor_number(at + dir);
    if (fd >= 0) {
      char d[kPathCapacity];
      std::memcpy(d, at, dir);
      d[dir] = '\0';
      if (dir == 0) std::memcpy(d, ".", 2);
      if (own_descriptor_directory(d)) return fd;
    }
    if (!one_link_further(at, error)) return -1;
  }
  return -1;
}

}  // namespace

void SourceFile::open(std::string_view path, char status[2]) {
  close();
  status[0] = '3';
  status[1] = '0';
  if (!file_calls::copy_path(path, path_)) return;
  // Non-blocking, so that a FIFO cannot stall the open; the mode is checked right after.
  const int fd = ::open(path_, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) status[1] = '5';
    if (errno == EACCES) status[1] = '7';
    return;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  // O_NONBLOCK stays: it does not change how a regular file is read (see read_some).
  fd_ = fd;
  size_at_open_ = static_cast<std::uint64_t>(st.st_size);
  read_so_far_ = 0;
  at_end_ = false;
  has_id_ = true;
  id_ = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  status[0] = status[1] = '0';
}

long SourceFile::read(char* buf, std::size_t cap) {
  if (at_end_) return 0;
  const long n = file_calls::read_some(fd_, buf, cap);
  if (n <= 0) return n;
  read_so_far_ += static_cast<std::uint64_t>(n);
  at_end_ = read_reached_end(size_at_open_, cap, static_cast<std::size_t>(n), read_so_far_);
  return n;
}

void SourceFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  has_id_ = false;
}

namespace file_calls {

bool copy_path(std::string_view path, char* to) {
  if (path.size() >= kPathCapacity) return false;
  for (std::size_t i = 0; i < path.size(); ++i) to[i] = path[i] == '\\' ? '/' : path[i];
  to[path.size()] = '\0';
  return true;
}

std::size_t directory_length(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? static_cast<std::size_t>(slash - path + 1) : 0;
}

unsigned long process_id() {
  return static_cast<unsigned long>(getpid());
}

int name_too_long() {
  return ENAMETOOLONG;
}

Handle create_new(const char* path, int& error, bool& exists) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) return fd;
  error = errno;
  exists = errno == EEXIST;
  return kNoHandle;
}

bool follow_links(const char* path, char* to, int& error) {
  const std::size_t n = std::strlen(path);
  if (n >= kPathCapacity) {
    error = ENAMETOOLONG;
    return false;
  }
  std::memcpy(to, path, n + 1);
  error = 0;
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    if (!one_link_further(to, error)) return error == 0;
  }
  error = ELOOP;
  return false;
}

Handle open_existing(const char* path, int& error) {
  error = 0;
  // One of this process's own descriptors that is a file is written through a copy, where
  // its file position and mode are (a shell's '>>' file, or the file a group's output goes
  // to); one not open for writing (the process's own input) is none to write to. Any other
  // (a pipe, a terminal) is opened anew below, as it was reached, and written through only
  // when it cannot be (a socket).
  struct stat st;
  const int own = own_descriptor(path);
  if (own >= 0) {
    const int flags = fcntl(own, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
      error = flags < 0 ? errno : EBADF;
      return kNoHandle;
    }
  }
  const bool own_file = own >= 0 && fstat(own, &st) == 0 && S_ISREG(st.st_mode);
  if (!own_file && (stat(path, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
    return kNoHandle;
  // No O_CREAT and no O_TRUNC: only what is there is opened, and a device is not truncated.
  const int fd = own_file ? -1 : ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && own >= 0) {
    const int copy = fcntl(own, F_DUPFD_CLOEXEC, 0);
    if (copy >= 0) return copy;
  }
  if (fd < 0) {
    error = errno;
    return kNoHandle;
  }
  // Something else may have taken its place since.
  if (fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kNoHandle;
  }
  return fd;
}

bool may_write(const char* path, int& error) {
  if (faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0) return true;
  error = errno;
  return false;
}

bool set_mode(Handle h, std::uint32_t mode, int& error) {
  if (fchmod(static_cast<int>(h), static_cast<mode_t>(mode)) == 0) return true;
  error = errno;
  return false;
}

int is_a_directory() {
  return EISDIR;
}

bool write_all(Handle h, const char* data, std::size_t n, int& error) {
  while (n > 0) {
    const ssize_t k = ::write(static_cast<int>(h), data, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    data += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

long read_some(Handle h, char* data, std::size_t n) {
  const int fd = static_cast<int>(h);
  bool blocking = false;
  for (;;) {
    const ssize_t k = ::read(fd, data, n);
    if (k >= 0) return static_cast<long>(k);
    const int error = errno;
    if (error == EINTR) continue;
    // Files are opened without blocking, which does not change how a regular file is read;
    // should the system refuse a read for one all the same, the flag goes and it is read again.
    if ((error == EAGAIN || error == EWOULDBLOCK) && !blocking) {
      blocking = true;
      const int flags = fcntl(fd, F_GETFL);
      if (flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) continue;
    }
    errno = error;
    return -1;
  }
}

bool close(Handle h, int& error) {
  if (::close(static_cast<int>(h)) == 0) return true;
  error = errno;
  return false;
}

void close_later(Handle h) {
  static Closer closer;
  closer.close_later(static_cast<int>(h));
}

bool replace(const char* from, const char* to, int& error) {
  if (std::rename(from, to) == 0) return true;
  error = errno;
  return false;
}

void remove(const char* path) {
  unlink(path);
}

NewFile new_file() {
  // A plain create gives 0666 less the umask, which can only be read by setting it.
  const mode_t mask = umask(0);
  umask(mask);
  return {static_cast<std::uint32_t>(0666 & ~mask), static_cast<std::uint64_t>(geteuid())};
}

bool may_keep(const char* path, std::size_t dir_length, const FileInfo& there, const NewFile& made,
              KeptFile& kept, CheckedDirectory& checked) {
  if (there.kind != FileKind::kRegular || there.links != 1 || there.owner != made.owner ||
      there.mode != made.mode) {
    return false;
  }
  // The directory must take the temporary file that a changed report needs, as it would
  // for any report.
  if (checked.length != dir_length || std::memcmp(checked.path, path, dir_length) != 0) {
    char dir[kPathCapacity];
    dir[0] = '.';
    dir[1] = '\0';
    if (dir_length > 0) {
      std::memcpy(dir, path, dir_length);
      dir[dir_length] = '\0';
    }
    checked.takes_files = faccessat(AT_FDCWD, dir, W_OK | X_OK, AT_EACCESS) == 0;
    std::memcpy(checked.path, path, dir_length);
    checked.length = dir_length;
  }
  if (!checked.takes_files) return false;
  kept = {there.size, there.id, there.mode, there.owner};
  return true;
}

Handle open_kept(const char* path, const KeptFile& kept) {
  // Neither through a link nor blocking on anything that has taken the file's place since;
  // nothing is read before the checks below.
  const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return kNoHandle;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
      static_cast<std::uint64_t>(st.st_dev) != kept.id.volume ||
      static_cast<std::uint64_t>(st.st_ino) != kept.id.index ||
      static_cast<std::uint64_t>(st.st_size) != kept.size ||
      static_cast<std::uint32_t>(st.st_mode & 07777) != kept.mode ||
      static_cast<std::uint64_t>(st.st_uid) != kept.owner) {
    ::close(fd);
    return kNoHandle;
  }
  return fd;
}

bool identify(Handle h, FileId& id) {
  struct stat st;
  if (fstat(static_cast<int>(h), &st) != 0) return false;
  id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return true;
}

bool touch(Handle h) {
  return futimens(static_cast<int>(h), nullptr) == 0;
}

const char* reason(int error) {
  return std::strerror(error ? error : EIO);
}

}  // namespace file_calls

void install_signal_handlers() {
  std::signal(SIGXFSZ, SIG_IGN);
  // Every signal whose default action ends the process and that a user, a terminal, a batch
  // system or a limit may send: SIGXCPU is the CPU-time limit's, SIGALRM, SIGVTALRM and
  // SIGPROF those of the timers, SIGQUIT still leaves its core dump.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGXCPU, SIGALRM, SIGVTALRM, SIGPROF,
                  SIGUSR1, SIGUSR2}) {
    struct sigaction old;
    // Only a signal left to its default action is taken: one the caller chose to ignore
    // (nohup, a background job) stays ignored, and one whose handler is set already (by a
    // library loaded with the program, such as a profiler's timer) keeps it.
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

}  // namespace zekra
