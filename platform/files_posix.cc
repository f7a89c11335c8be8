// Source and report files on POSIX systems.
// The report's temporary file is a dot name beside the report, created like any new file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace zekra {
namespace {

// The temporary report being written, for the signal handler; empty when none.
char g_temp_path[kPathCapacity];
volatile std::sig_atomic_t g_temp_active = 0;

void on_fatal_signal(int sig) {
  if (g_temp_active) unlink(g_temp_path);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

bool copy_path(std::string_view from, char* to) {
  if (from.size() >= kPathCapacity) return false;
  for (std::size_t i = 0; i < from.size(); ++i) to[i] = from[i] == '\\' ? '/' : from[i];
  to[from.size()] = '\0';
  return true;
}

}  // namespace

void SourceFile::open(std::string_view path, char status[2]) {
  close();
  status[0] = '3';
  status[1] = '0';
  if (!copy_path(path, path_)) return;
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
  fcntl(fd, F_SETFL, 0);  // O_NONBLOCK off: it is the only status flag the open set
  fd_ = fd;
  status[0] = status[1] = '0';
}

long SourceFile::read(char* buf, std::size_t cap) {
  for (;;) {
    const ssize_t n = ::read(fd_, buf, cap);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -1;
  }
}

void SourceFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool SourceFile::is_same_file(std::string_view path) const {
  char other[kPathCapacity];
  if (!copy_path(path, other)) return false;
  if (std::strcmp(other, path_) == 0) return true;
  struct stat a, b;
  return fd_ >= 0 && fstat(fd_, &a) == 0 && stat(other, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

bool ReportFile::create(std::string_view path) {
  error_ = 0;
  len_ = 0;
  if (!copy_path(path, path_)) {
    error_ = ENAMETOOLONG;
    return false;
  }
  // The temporary file lives in the report's directory, so that the rename stays there.
  const char* slash = std::strrchr(path_, '/');
  const int dir_len = slash ? static_cast<int>(slash - path_ + 1) : 0;
  static unsigned serial = 0;
  static const long pid = static_cast<long>(getpid());  // one process: asked once
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int n = std::snprintf(g_temp_path, sizeof g_temp_path, "%.*s.zekra-%ld-%u.tmp", dir_len,
                                path_, pid, serial++);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof g_temp_path) {
      error_ = ENAMETOOLONG;
      return false;
    }
    // The signal handler may remove this name from the moment the file can exist.
    g_temp_active = 1;
    fd_ = ::open(g_temp_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return true;
    g_temp_active = 0;
    if (errno != EEXIST) break;
  }
  error_ = errno;
  return false;
}

bool ReportFile::flush() {
  std::size_t done = 0;
  while (done < len_) {
    const ssize_t n = ::write(fd_, buf_ + done, len_ - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  len_ = 0;
  return true;
}

bool ReportFile::close() {
  if (fd_ < 0) return error_ == 0;
  bool ok = error_ == 0 && flush();
  if (::close(fd_) != 0 && ok) {
    error_ = errno;
    ok = false;
  }
  fd_ = -1;
  if (ok && std::rename(g_temp_path, path_) != 0) {
    error_ = errno;
    ok = false;
  }
  if (!ok) unlink(g_temp_path);
  g_temp_active = 0;
  return ok;
}

void ReportFile::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (g_temp_active) unlink(g_temp_path);
  g_temp_active = 0;
}

const char* ReportFile::reason() const {
  return std::strerror(error_ ? error_ : EIO);
}

void install_signal_handlers() {
  std::signal(SIGXFSZ, SIG_IGN);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction old;
    // A signal the caller chose to ignore (nohup, a background job) stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

}  // namespace zekra
