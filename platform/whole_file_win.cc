// Reading a whole file on Windows: a file on disk only (no devices such as CON or COM1),
// read to its end through the system's handle.
#include <windows.h>

#include <cstdio>

#include "platform/whole_file.h"

namespace zekra {
namespace {

std::string reason_of(DWORD e) {
  char text[256];
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, e, 0, text, sizeof text, nullptr);
  std::string r(text, n);
  while (!r.empty() && (r.back() == '\n' || r.back() == '\r' || r.back() == '.')) r.pop_back();
  if (r.empty()) {
    std::snprintf(text, sizeof text, "system error %lu", static_cast<unsigned long>(e));
    r = text;
  }
  return r;
}

}  // namespace

bool read_whole_file(std::string_view path, std::string& bytes, std::string& reason) {
  bytes.clear();
  const std::string p(path);
  const HANDLE h =
      CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    reason = reason_of(GetLastError());
    return false;
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    reason = "not a regular file";
    return false;
  }
  LARGE_INTEGER size;
  std::size_t cap = GetFileSizeEx(h, &size) ? static_cast<std::size_t>(size.QuadPart) + 1 : 1 << 16;
  bytes.resize(cap);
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
      reason = reason_of(GetLastError());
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
