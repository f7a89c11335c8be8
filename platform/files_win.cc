// Source and report files on Windows: the source through a system handle kept behind a C
// library descriptor, and the system calls under the report's steps on plain handles.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/dir_search.h"
#include "platform/file_calls.h"
#include "platform/files.h"
#include "platform/system_reason_win.h"

namespace zekra {
namespace {

// Ctrl-C, Ctrl-Break, a closed console window, logoff or shutdown, on a thread of the
// system's: the unfinished report goes, then the system's own handling ends the process.
BOOL WINAPI on_console_event(DWORD) {
  file_calls::remove_unfinished_report();
  return FALSE;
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

// The identity of the file open as h; false when the system does not tell it.
bool id_of(HANDLE h, FileId& id) {
  BY_HANDLE_FILE_INFORMATION x;
  if (!GetFileInformationByHandle(h, &x)) return false;
  id.volume = x.dwVolumeSerialNumber;
  id.index = (static_cast<std::uint64_t>(x.nFileIndexHigh) << 32) | x.nFileIndexLow;
  return true;
}

// Whether path names a named pipe (\\.\pipe\NAME, either separator).
bool names_a_pipe(const char* path) {
  const auto sep = [](char c) { return c == '\\' || c == '/'; };
  return sep(path[0]) && sep(path[1]) && path[2] == '.' && sep(path[3]) &&
         _strnicmp(path + 4, "pipe", 4) == 0 && sep(path[8]);
}

}  // namespace

void SourceFile::open(std::string_view path, char status[2]) {
  close();
  status[0] = '3';
  status[1] = '0';
  if (!file_calls::copy_path(path, path_)) return;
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
  has_id_ = id_of(h, id_);
  fd_ = adopt(h, _O_RDONLY);
  if (fd_ >= 0) status[0] = status[1] = '0';
}

long SourceFile::read(char* buf, std::size_t cap) {
  return file_calls::read_some(reinterpret_cast<file_calls::Handle>(handle_of(fd_)), buf, cap);
}

void SourceFile::close() {
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
  has_id_ = false;
}

namespace file_calls {

bool copy_path(std::string_view path, char* to) {
  if (path.size() >= kPathCapacity) return false;
  std::memcpy(to, path.data(), path.size());
  to[path.size()] = '\0';
  return true;
}

// A drive prefix alone ("X:") counts as a directory part too; the second byte of a
// double-byte character is no separator.
std::size_t directory_length(const char* path) {
  return directory_length_of(path);
}

unsigned long process_id() {
  return static_cast<unsigned long>(GetCurrentProcessId());
}

int name_too_long() {
  return ERROR_FILENAME_EXCED_RANGE;
}

Handle create_new(const char* path, int& error, bool& exists) {
  // The event handler may remove the file while it is open, hence the delete sharing.
  const HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) return reinterpret_cast<Handle>(h);
  error = static_cast<int>(GetLastError());
  exists = error == ERROR_FILE_EXISTS;
  return kNoHandle;
}

// Links are not looked into here: the path is the file's.
bool follow_links(const char* path, char* to, int& error) {
  const std::size_t n = std::strlen(path);
  if (n >= kPathCapacity) {
    error = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  std::memcpy(to, path, n + 1);
  return true;
}

// What path names is looked at through a handle without access first, so that a file or
// directory on disk is never opened for writing here; a device (NUL, CON, COM1) then is. A
// named pipe is opened at once: a look would take the instance the write waits for.
Handle open_existing(const char* path, int& error) {
  error = 0;
  const bool pipe = names_a_pipe(path);
  if (!pipe) {
    const HANDLE look = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (look == INVALID_HANDLE_VALUE) return kNoHandle;
    const DWORD type = GetFileType(look);
    CloseHandle(look);
    if (type == FILE_TYPE_DISK) return kNoHandle;
  }
  const HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = static_cast<int>(GetLastError());
    return kNoHandle;
  }
  // A file on disk may have taken the device's place since the look.
  if (GetFileType(h) == FILE_TYPE_DISK) {
    CloseHandle(h);
    return kNoHandle;
  }
  return reinterpret_cast<Handle>(h);
}

bool may_write(const char* path, int& error) {
  const DWORD a = GetFileAttributesA(path);
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_READONLY) == 0) return true;
  error = ERROR_ACCESS_DENIED;
  return false;
}

// Files have no permission bits here.
bool set_mode(Handle, std::uint32_t, int&) {
  return true;
}

// What the rename onto a directory gives.
int is_a_directory() {
  return ERROR_ACCESS_DENIED;
}

bool write_all(Handle h, const char* data, std::size_t n, int& error) {
  while (n > 0) {
    const DWORD want = n < (1u << 30) ? static_cast<DWORD>(n) : (1u << 30);
    DWORD done = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(h), data, want, &done, nullptr) || done == 0) {
      error = static_cast<int>(GetLastError());
      if (error == 0) error = ERROR_WRITE_FAULT;
      return false;
    }
    data += done;
    n -= done;
  }
  return true;
}

long read_some(Handle h, char* data, std::size_t n) {
  const DWORD want = n < (1u << 30) ? static_cast<DWORD>(n) : (1u << 30);
  DWORD got = 0;
  if (ReadFile(reinterpret_cast<HANDLE>(h), data, want, &got, nullptr))
    return static_cast<long>(got);
  return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

bool close(Handle h, int& error) {
  if (CloseHandle(reinterpret_cast<HANDLE>(h))) return true;
  error = GetLastError() ? static_cast<int>(GetLastError()) : ERROR_WRITE_FAULT;
  return false;
}

void close_later(Handle h) {
  CloseHandle(reinterpret_cast<HANDLE>(h));
}

bool replace(const char* from, const char* to, int& error) {
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) return true;
  error = static_cast<int>(GetLastError());
  return false;
}

void remove(const char* path) {
  DeleteFileA(path);
}

// Every report is written anew here: the checks that let an unchanged one stay (one name,
// not reached through a link, the permissions of a new file) are made on POSIX systems only.
NewFile new_file() {
  return {0, 0};
}

bool may_keep(const char*, std::size_t, const FileInfo&, const NewFile&, KeptFile&,
              CheckedDirectory&) {
  return false;
}

Handle open_kept(const char*, const KeptFile&) {
  return kNoHandle;
}

bool identify(Handle h, FileId& id) {
  return id_of(reinterpret_cast<HANDLE>(h), id);
}

bool touch(Handle) {
  return false;
}

const char* reason(int error) {
  static char text[512];
  const DWORD code = error ? static_cast<DWORD>(error) : ERROR_WRITE_FAULT;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, text, sizeof text, nullptr);
  // The system's texts end with a full stop and a line end; the message gives its own.
  n = static_cast<DWORD>(without_full_stop(text, n));
  if (n == 0) n = static_cast<DWORD>(std::snprintf(text, sizeof text, "error %lu", code));
  text[n] = '\0';
  return text;
}

}  // namespace file_calls

void install_signal_handlers() {
  // A drive without a medium fails its search or open instead of asking in a dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace zekra
