// File identity on Windows: the volume serial number and the file index of an open handle.
// The handle asks for no access, so that a file open elsewhere can still be looked at.
#include <windows.h>

#include <string>

#include "platform/file_id.h"

namespace zekra {

bool file_id_of(std::string_view path, FileId& id) {
  const std::string p(path);
  const HANDLE h = CreateFileA(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!ok) return false;
  id.volume = info.dwVolumeSerialNumber;
  id.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

}  // namespace zekra
