// Reading a whole file on Windows: a file on disk only (no devices such as CON or COM1),
// read to its end through the system's handle.
#include <windows.h>

#include "platform/system_reason_win.h"
#include "platform/whole_file.h"

namespace zekra {

bool read_whole_file(std::string_view path, std::string& bytes, std::string& reason, FileId* id) {
  // The buffer keeps its size from the last file until the read: growing a string fills the
  // new bytes with zeros, which the read would overwrite anyway.
  const std::string p(path);
  const HANDLE h =
      CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    reason = system_reason(GetLastError());
    bytes.clear();
    return false;
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    reason = "not a regular file";
    bytes.clear();
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (id && GetFileInformationByHandle(h, &info))
    *id = {info.dwVolumeSerialNumber,
           (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  LARGE_INTEGER size;
  std::size_t cap = GetFileSizeEx(h, &size) ? static_cast<std::size_t>(size.QuadPart) + 1 : 1 << 16;
  if (bytes.size() < cap) bytes.resize(cap);
  cap = bytes.size();
  std::size_t len = 0;
  for (;;) {
    if (len == cap) {
      cap *= 2;
      bytes.resize(cap);
    }
    const std::size_t want = cap - len;
    DWORD got = 0;
    if (!ReadFile(h, bytes.data() + len, want > (1u << 30) ? (1u << 30) : static_cast<DWORD>(want),
                  &got, nullptr)) {
      reason = system_reason(GetLastError());
      CloseHandle(h);
      bytes.clear();
      return false;
    }
    if (got == 0) break;
    len += got;
  }
  CloseHandle(h);
  bytes.resize(len);
  return true;
}

}  // namespace zekra
