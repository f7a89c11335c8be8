// The report file's steps, the same on every system: the bytes gathered in memory, the
// comparison with the report already there, the temporary file, the rename and the clean-up,
// all over the system calls of file_calls.h; and the temporary name the signal handler removes.
#include "platform/files.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace zekra {
namespace fc = file_calls;
namespace {

// The temporary report being written, shared with the handler that removes it when the run
// is ended from outside. That handler is a signal handler on POSIX systems and runs on a
// thread of its own on Windows, so the two sides meet only through the atomic state: the
// name is written while the state is not kActive, and the handler reads it only after it
// has taken kActive away (kClaimed for good: the process is ending), so the release store
// of kActive orders the name before the handler's read and no write can overlap it.
enum TempState : int { kIdle, kActive, kClaimed };
std::atomic<int> g_temp_state{kIdle};
char g_temp_name[kPathCapacity];
static_assert(std::atomic<int>::is_always_lock_free, "the state is used in a signal handler");

// Takes the name back from the handler; false when the handler has taken it first.
bool retract_temp() {
  int expected = kActive;
  return g_temp_state.compare_exchange_strong(expected, kIdle, std::memory_order_acq_rel) ||
         expected == kIdle;
}

// Hands the name of a temporary file about to be made to the handler.
void publish_temp(const char* name) {
  if (!retract_temp()) return;  // the handler is at work: the run ends any moment
  std::memcpy(g_temp_name, name, std::strlen(name) + 1);
  g_temp_state.store(kActive, std::memory_order_release);
}

}  // namespace

void fc::remove_unfinished_report() {
  if (g_temp_state.exchange(kClaimed, std::memory_order_acquire) == kActive) {
    fc::remove(g_temp_name);
  }
}

bool SourceFile::is_same_file(std::string_view path, const FileInfo& there) const {
  char other[kPathCapacity];
  if (!fc::copy_path(path, other)) return false;
  if (std::strcmp(other, path_) == 0) return true;
  // Names that differ (links, case, separators, form) may still name the same file.
  return is_open() && has_id_ && there.has_id && there.id == id_;
}

bool ReportFile::create(std::string_view path) {
  FileInfo there;
  file_info_of(path, there);
  return create(path, there);
}

bool ReportFile::create(std::string_view path, const FileInfo& there, bool as_there) {
  abandon();
  error_ = 0;
  written_ = 0;
  if (!fc::copy_path(path, path_)) {
    error_ = fc::name_too_long();
    return false;
  }
  open_ = true;
  if (!new_file_known_) {  // the umask and the user stay as they are for the whole run
    new_file_ = fc::new_file();
    new_file_known_ = true;
  }
  made_ = new_file_;
  // Set-user and set-group bits are not passed on to new contents.
  if (as_there && there.kind == FileKind::kRegular) made_.mode = there.mode & 0777;
  // A report that may stay as it is needs no temporary file until its bytes differ; any
  // other is begun on disk at once, so that a directory that takes no file fails here.
  may_keep_ =
      fc::may_keep(path_, fc::directory_length(path_), there, made_, kept_file_, checked_dir_);
  kept_known_ = may_keep_;
  if (may_keep_ || make_temp()) return true;
  open_ = false;
  return false;
}

bool ReportFile::make_temp() {
  static unsigned serial = 0;
  static const unsigned long pid = fc::process_id();  // one process: asked once
  // The temporary file lives in the report's directory, so that the rename stays there.
  const int dir_len = static_cast<int>(fc::directory_length(path_));
  constexpr int kTempAttempts = 100;  // names tried before the run gives up
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    const int n = std::snprintf(temp_path_, sizeof temp_path_, "%.*s.zekra-%lu-%u.tmp", dir_len,
                                path_, pid, serial++);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof temp_path_) {
      temp_path_[0] = '\0';
      error_ = fc::name_too_long();
      return false;
    }
    // The handler may remove this name from the moment the file can exist.
    publish_temp(temp_path_);
    bool exists = false;
    temp_ = fc::create_new(temp_path_, error_, exists);
    if (temp_ != fc::kNoHandle) {
      if (made_.mode == new_file_.mode || fc::set_mode(temp_, made_.mode, error_)) return true;
      end_temp();
      return false;
    }
    temp_path_[0] = '\0';
    retract_temp();
    if (!exists) break;
    // A name left behind by another run: the next one is tried; the last try's failure is
    // the one reported.
    if (attempt + 1 < kTempAttempts) error_ = 0;
  }
  return false;
}

bool ReportFile::write(const char* data, std::size_t n) {
  if (!open_ || error_ != 0) return false;
  if (n <= sizeof buf_ - len_) {  // the usual case: it fits beside what is buffered
    std::memcpy(buf_ + len_, data, n);
    len_ += n;
  } else {
    while (n > 0) {
      if (len_ == sizeof buf_ && !flush()) return false;
      const std::size_t k = n < sizeof buf_ - len_ ? n : sizeof buf_ - len_;
      std::memcpy(buf_ + len_, data, k);
      len_ += k;
      data += k;
      n -= k;
    }
  }
  // Longer than the report there, it replaces it: from now on it is written as a new one.
  if (may_keep_ && written_ + len_ > kept_file_.size) {
    may_keep_ = false;
    if (temp_ == fc::kNoHandle && !make_temp()) return false;
  }
  return true;
}

bool ReportFile::flush() {
  if (may_keep_ && !matches_kept(buf_, len_)) may_keep_ = false;
  if (temp_ == fc::kNoHandle && !make_temp()) return false;
  if (!fc::write_all(temp_, buf_, len_, error_)) return false;
  written_ += len_;
  len_ = 0;
  return true;
}

bool ReportFile::matches_kept(const char* data, std::size_t n) {
  if (kept_ == fc::kNoHandle) {
    kept_ = fc::open_kept(path_, kept_file_);
    if (kept_ == fc::kNoHandle) return false;
  }
  char old[1 << 16];
  while (n > 0) {
    const long got = fc::read_some(kept_, old, n < sizeof old ? n : sizeof old);
    if (got <= 0 || std::memcmp(old, data, static_cast<std::size_t>(got)) != 0) return false;
    data += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

bool ReportFile::keep_unchanged() {
  return may_keep_ && written_ + len_ == kept_file_.size && matches_kept(buf_, len_) &&
         fc::touch(kept_);
}

void ReportFile::end_kept() {
  int ignored = 0;
  if (kept_ != fc::kNoHandle) fc::close(kept_, ignored);
  kept_ = fc::kNoHandle;
}

void ReportFile::end_temp() {
  int ignored = 0;
  if (temp_ != fc::kNoHandle) fc::close(temp_, ignored);
  temp_ = fc::kNoHandle;
  if (temp_path_[0] != '\0') {
    // Removed before the handler lets go of the name, so that no moment leaves it behind.
    fc::remove(temp_path_);
    temp_path_[0] = '\0';
    retract_temp();
  }
}

bool ReportFile::close() {
  if (!open_) return error_ == 0;
  open_ = false;
  if (error_ == 0 && keep_unchanged()) {
    end_kept();
    end_temp();
    len_ = 0;
    placed_ = true;
    placed_id_ = kept_file_.id;
    return true;
  }
  may_keep_ = false;
  bool ok = error_ == 0 && flush();
  const fc::Handle h = temp_;
  temp_ = fc::kNoHandle;
  // The file is known by its handle now, so that nothing looks the path up once it is there.
  const bool known = ok && h != fc::kNoHandle && fc::identify(h, placed_id_);
  int close_error = 0;
  if (h != fc::kNoHandle && !fc::close(h, close_error) && ok) {
    error_ = close_error;
    ok = false;
  }
  // The report being replaced is held open across the rename, so that its blocks are freed
  // at its last close, which close_later takes off this path.
  fc::Handle old = kept_;
  kept_ = fc::kNoHandle;
  if (ok && old == fc::kNoHandle && kept_known_) old = fc::open_kept(path_, kept_file_);
  if (ok && !fc::replace(temp_path_, path_, error_)) ok = false;
  if (old != fc::kNoHandle) {
    int ignored = 0;
    if (ok)
      fc::close_later(old);
    else
      fc::close(old, ignored);
  }
  len_ = 0;
  if (ok) {
    temp_path_[0] = '\0';
    retract_temp();
    placed_ = known;
  } else {
    end_temp();
  }
  return ok;
}

bool ReportFile::placed(FileId& id) const {
  if (placed_) id = placed_id_;
  return placed_;
}

void ReportFile::abandon() {
  open_ = false;
  placed_ = false;
  may_keep_ = false;
  kept_known_ = false;
  len_ = 0;
  end_kept();
  end_temp();
}

const char* ReportFile::reason() const {
  return fc::reason(error_);
}

bool OutputFile::create(std::string_view path) {
  abandon();
  error_ = 0;
  char given[kPathCapacity];
  char target[kPathCapacity];
  if (!fc::copy_path(path, given)) {
    error_ = fc::name_too_long();
    return false;
  }
  // A device or FIFO, however reached, is written to as it is.
  direct_ = fc::open_existing(given, error_);
  if (direct_ != fc::kNoHandle) return true;
  if (error_ != 0) return false;
  // Anything else is replaced where the links lead.
  if (!fc::follow_links(given, target, error_)) return false;
  FileInfo there;
  file_info_of(target, there);
  if (there.kind == FileKind::kOther) {  // the links lead where the system's do not
    direct_ = fc::open_existing(target, error_);
    if (direct_ != fc::kNoHandle) return true;
    if (error_ != 0) return false;
    file_info_of(target, there);  // it has changed since it was looked at
  }
  if (there.kind == FileKind::kDirectory || there.kind == FileKind::kOther) {
    error_ = fc::is_a_directory();
    return false;
  }
  // A file the user may not write to is not replaced either.
  if (there.kind == FileKind::kRegular && !fc::may_write(target, error_)) return false;
  return replaced_.create(target, there, true);
}

bool OutputFile::flush_direct() {
  const bool ok = error_ == 0 && fc::write_all(direct_, buf_, len_, error_);
  len_ = 0;
  return ok;
}

bool OutputFile::write(const char* data, std::size_t n) {
  if (direct_ == fc::kNoHandle) return replaced_.write(data, n);
  if (error_ != 0) return false;
  if (n > sizeof buf_ - len_) {
    if (!flush_direct()) return false;
    if (n >= sizeof buf_) return fc::write_all(direct_, data, n, error_);
  }
  std::memcpy(buf_ + len_, data, n);
  len_ += n;
  return true;
}

bool OutputFile::commit() {
  if (direct_ == fc::kNoHandle) return replaced_.close();
  bool ok = flush_direct();
  int close_error = 0;
  if (!fc::close(direct_, close_error) && ok) {
    error_ = close_error;
    ok = false;
  }
  direct_ = fc::kNoHandle;
  return ok;
}

void OutputFile::abandon() {
  if (direct_ != fc::kNoHandle) {
    int ignored = 0;
    fc::close(direct_, ignored);
    direct_ = fc::kNoHandle;
  }
  len_ = 0;
  replaced_.abandon();
}

const char* OutputFile::reason() const {
  return error_ != 0 ? fc::reason(error_) : replaced_.reason();
}

}  // namespace zekra
