// File identity on Windows: the volume serial number and the file index of an open handle.
// The handle asks for no access, so that a file open elsewhere can still be looked at.
#include <windows.h>

#include <string>

#include "platform/file_id.h"

namespace zekra {
namespace {

// Opens path for looking at only, links followed; INVALID_HANDLE_VALUE when it cannot.
HANDLE open_to_look(const char* path) {
  return CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

FileId id_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

bool file_id_of(std::string_view path, FileId& id) {
  const std::string p(path);
  const HANDLE h = open_to_look(p.c_str());
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!ok) return false;
  id = id_of(info);
  return true;
}

// Here every report is written anew, so nothing asks what a link at the end of the path is:
// the file it leads to is the one described, and there is no mode or owner.
void file_info_of(std::string_view path, FileInfo& info) {
  info = {};
  const std::string p(path);
  const HANDLE h = open_to_look(p.c_str());
  if (h == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION got;
  const bool ok = GetFileInformationByHandle(h, &got) != 0;
  CloseHandle(h);
  if (!ok) return;
  info.kind = (got.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::kDirectory
                                                                     : FileKind::kRegular;
  info.has_id = true;
  info.id = id_of(got);
  info.links = got.nNumberOfLinks;
  info.size = (static_cast<std::uint64_t>(got.nFileSizeHigh) << 32) | got.nFileSizeLow;
}

}  // namespace zekra
