// Source and report files on Windows, through the system's file handles kept behind C
// library descriptors. The report's temporary file is a dot name beside the report.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace zekra {
namespace {

// The temporary report being written, for the console event handler; empty when none.
char g_temp_path[kPathCapacity];
volatile LONG g_temp_active = 0;

// Ctrl-C, Ctrl-Break, a closed console window, logoff or shutdown: the unfinished report
// goes, then the system's own handling ends the process.
BOOL WINAPI on_console_event(DWORD) {
  if (g_temp_active) DeleteFileA(g_temp_path);
  return FALSE;
}

bool copy_path(std::string_view from, char* to) {
  if (from.size() >= kPathCapacity) return false;
  std::memcpy(to, from.data(), from.size());
  to[from.size()] = '\0';
  return true;
}

HANDLE handle_of(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// A descriptor that owns h from now on; -1, with h closed, when none can be had.
int adopt(HANDLE h, int flags) {
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), flags | _O_BINARY);
  if (fd < 0) CloseHandle(h);
  return fd;
}

bool same_file(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x, y;
  return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

}  // namespace

void SourceFile::open(std::string_view path, char status[2]) {
  close();
  status[0] = '3';
  status[1] = '0';
  if (!copy_path(path, path_)) return;
  const HANDLE h =
      CreateFileA(path_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) status[1] = '5';
    if (e == ERROR_ACCESS_DENIED) {
      // A directory is refused as access denied too; it counts as "anything else".
      const DWORD a = GetFileAttributesA(path_);
      if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) == 0) status[1] = '7';
    }
    return;
  }
  // Devices such as CON, NUL or COM1 open like files; only a file on disk is a source.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return;
  }
  fd_ = adopt(h, _O_RDONLY);
  if (fd_ >= 0) status[0] = status[1] = '0';
}

long SourceFile::read(char* buf, std::size_t cap) {
  const DWORD want = cap < (1u << 30) ? static_cast<DWORD>(cap) : (1u << 30);
  DWORD got = 0;
  if (ReadFile(handle_of(fd_), buf, want, &got, nullptr)) return static_cast<long>(got);
  return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

void SourceFile::close() {
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
}

bool SourceFile::is_same_file(std::string_view path) const {
  char other[kPathCapacity];
  if (!copy_path(path, other)) return false;
  if (std::strcmp(other, path_) == 0) return true;
  if (fd_ < 0) return false;
  // Names differ in case, separators or form but still may name the same file.
  const HANDLE h = CreateFileA(other, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool same = same_file(handle_of(fd_), h);
  CloseHandle(h);
  return same;
}

bool ReportFile::create(std::string_view path) {
  error_ = 0;
  len_ = 0;
  if (!copy_path(path, path_)) {
    error_ = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  // The temporary file lives in the report's directory (a drive prefix alone included), so
  // that the rename stays there.
  int dir_len = 0;
  for (int i = 0; path_[i]; ++i) {
    if (path_[i] == '\\' || path_[i] == '/' || path_[i] == ':') dir_len = i + 1;
  }
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int n = std::snprintf(g_temp_path, sizeof g_temp_path, "%.*s.zekra-%lu-%u.tmp", dir_len,
                                path_, static_cast<unsigned long>(GetCurrentProcessId()), serial++);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof g_temp_path) {
      error_ = ERROR_FILENAME_EXCED_RANGE;
      return false;
    }
    // The event handler may remove this name from the moment the file can exist; it may
    // do so while the file is open, hence the delete sharing.
    g_temp_active = 1;
    const HANDLE h = CreateFileA(g_temp_path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      fd_ = adopt(h, _O_WRONLY);
      if (fd_ >= 0) return true;
      error_ = ERROR_TOO_MANY_OPEN_FILES;
      DeleteFileA(g_temp_path);
      g_temp_active = 0;
      return false;
    }
    error_ = static_cast<int>(GetLastError());
    g_temp_active = 0;
    if (error_ != ERROR_FILE_EXISTS) break;
  }
  return false;
}

bool ReportFile::flush() {
  std::size_t done = 0;
  while (done < len_) {
    DWORD n = 0;
    if (!WriteFile(handle_of(fd_), buf_ + done, static_cast<DWORD>(len_ - done), &n, nullptr) ||
        n == 0) {
      error_ = static_cast<int>(GetLastError());
      if (error_ == 0) error_ = ERROR_WRITE_FAULT;
      return false;
    }
    done += n;
  }
  len_ = 0;
  return true;
}

bool ReportFile::close() {
  if (fd_ < 0) return error_ == 0;
  bool ok = error_ == 0 && flush();
  SetLastError(0);
  if (_close(fd_) != 0 && ok) {
    error_ = GetLastError() ? static_cast<int>(GetLastError()) : ERROR_WRITE_FAULT;
    ok = false;
  }
  fd_ = -1;
  if (ok && !MoveFileExA(g_temp_path, path_, MOVEFILE_REPLACE_EXISTING)) {
    error_ = static_cast<int>(GetLastError());
    ok = false;
  }
  if (!ok) DeleteFileA(g_temp_path);
  g_temp_active = 0;
  return ok;
}

void ReportFile::abandon() {
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
  if (g_temp_active) DeleteFileA(g_temp_path);
  g_temp_active = 0;
}

const char* ReportFile::reason() const {
  static char text[512];
  const DWORD code = error_ ? static_cast<DWORD>(error_) : ERROR_WRITE_FAULT;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, text, sizeof text, nullptr);
  // The system's texts end with a full stop and a line end; the message gives its own.
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) --n;
  if (n > 0 && text[n - 1] == '.') --n;
  if (n == 0) n = static_cast<DWORD>(std::snprintf(text, sizeof text, "error %lu", code));
  text[n] = '\0';
  return text;
}

void install_signal_handlers() {
  // A drive without a medium fails its search or open instead of asking in a dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace zekra
