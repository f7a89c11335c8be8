// Directory walks on Windows: FindFirstFileA over a list of directories still to read;
// reparse points (links and junctions) to directories are not entered.
#include <windows.h>

#include "platform/dir_search.h"
#include "platform/dir_walk.h"
#include "platform/system_reason_win.h"

namespace zekra {
namespace {

// Whether path holds a backslash of its own, not the second byte of a double-byte character
// (ソ and 表 end in 0x5C in the Japanese code page).
bool has_backslash(std::string_view path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\') return true;
    if (IsDBCSLeadByte(static_cast<BYTE>(path[i]))) ++i;
  }
  return false;
}

// What the names found in dir go after: dir and "/", as on every system, unless dir was
// written with a backslash (then it takes one), so that paths read the same as the operand;
// nothing is added after a separator or a drive.
std::string prefix_of(std::string_view dir) {
  std::string p(dir);
  if (!p.empty() && directory_length_of(p) != p.size()) p += has_backslash(p) ? '\\' : '/';
  return p;
}

}  // namespace

PathKind path_kind(std::string_view path, FileId& id) {
  const std::string p(path);
  if (p.empty()) return PathKind::kMissing;
  const DWORD a = GetFileAttributesA(p.c_str());
  if (a == INVALID_FILE_ATTRIBUTES)
    return GetLastError() == ERROR_ACCESS_DENIED ? PathKind::kUnseen : PathKind::kMissing;
  if (a & FILE_ATTRIBUTE_DIRECTORY) return PathKind::kDirectory;
  if (a & FILE_ATTRIBUTE_DEVICE) return PathKind::kOther;
  return file_id_of(p, id) ? PathKind::kFile : PathKind::kOther;
}

// Every file's identity is looked up here, whether ids are asked for or not.
bool walk_directory(std::string_view dir, bool (*keep)(std::string_view name),
                    std::vector<WalkedFile>& files, std::vector<WalkProblem>& problems, bool) {
  std::vector<std::string> pending{std::string(dir)};
  bool top = true;
  while (!pending.empty()) {
    const std::string path = std::move(pending.back());
    pending.pop_back();
    const std::string prefix = prefix_of(path);  // once for all the names found in path
    WIN32_FIND_DATAA data;
    const HANDLE h = FindFirstFileA((prefix + "*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD e = GetLastError();
      if (e != ERROR_FILE_NOT_FOUND || top) {
        problems.push_back({path, system_reason(e)});
        if (top) return false;
      }
      top = false;
      continue;
    }
    top = false;
    do {
      const std::string_view name = data.cFileName;
      if (name.empty() || name[0] == '.') continue;
      const DWORD a = data.dwFileAttributes;
      if (a & FILE_ATTRIBUTE_DIRECTORY) {
        if ((a & FILE_ATTRIBUTE_REPARSE_POINT) == 0) pending.push_back(prefix + std::string(name));
        continue;
      }
      if ((a & FILE_ATTRIBUTE_DEVICE) || !keep(name)) continue;
      WalkedFile f{prefix + std::string(name), {}, true};
      if (file_id_of(f.path, f.id)) {
        files.push_back(std::move(f));
        continue;
      }
      // A file that vanished since the listing is passed over; one that its path does not
      // reach (a path past the system's length, a name outside the code page, which the
      // listing gives with "?" in it) is told about.
      const DWORD e = GetLastError();
      if (e != ERROR_FILE_NOT_FOUND) problems.push_back({f.path, system_reason(e), false});
    } while (FindNextFileA(h, &data));
    // The end of the directory, or a failure to read on, which is told about.
    const DWORD e = GetLastError();
    if (e != ERROR_NO_MORE_FILES) problems.push_back({path, system_reason(e)});
    FindClose(h);
  }
  return true;
}

}  // namespace zekra
