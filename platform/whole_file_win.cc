// Reading a whole file on Windows: a file on disk only (no devices such as CON or COM1),
// read to its end through the system's handle.
#include <windows.h>

#include "platform/system_reason_win.h"
#include "platform/whole_file.h"

namespace zekra {

bool read_whole_file(std::string_view path, FileBuffer& buffer, std::string& reason, FileId* id) {
  buffer.set_size(0);
  const std::string p(path);
  const HANDLE h =
      CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    reason = system_reason(GetLastError());
    return false;
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    reason = "not a regular file";
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (id && GetFileInformationByHandle(h, &info))
    *id = {info.dwVolumeSerialNumber,
           (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  LARGE_INTEGER size_at_open;
  const bool size_known = GetFileSizeEx(h, &size_at_open) != 0;
  const std::size_t size = size_known ? static_cast<std::size_t>(size_at_open.QuadPart) : 0;
  // Taking the room may fail for a file larger than the memory there is: the handle is
  // closed on the way out.
  std::size_t len = 0;
  try {
    // One byte more than the size, so that a file that grew is still read to its end.
    buffer.make_room(size_known ? size + 1 : std::size_t{1} << 16);
    for (;;) {
      const std::span<char> room = buffer.room_after(len);
      const DWORD asked = room.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(room.size());
      DWORD got = 0;
      if (!ReadFile(h, room.data(), asked, &got, nullptr)) {
        reason = system_reason(GetLastError());
        CloseHandle(h);
        return false;
      }
      if (got == 0) break;
      len += got;
      if (size_known && read_reached_end(size, asked, got, len)) break;
    }
  } catch (...) {
    CloseHandle(h);
    throw;
  }
  CloseHandle(h);
  buffer.set_size(len);
  return true;
}

}  // namespace zekra
