// Paths as UTF-8 on Windows: the names the system's "A" calls give are in its code page
// (Shift-JIS in a Japanese one), converted through UTF-16.
#include <windows.h>

#include <climits>

#include "platform/path_text.h"

namespace zekra {

std::string path_as_utf8(std::string_view path) {
  if (path.empty() || path.size() > INT_MAX / 4) return std::string(path);
  const int n = static_cast<int>(path.size());
  const int wide = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(), n, nullptr, 0);
  if (wide <= 0) return std::string(path);
  std::wstring w(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(), n, w.data(), wide);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string(path);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, out.data(), bytes, nullptr, nullptr);
  return out;
}

}  // namespace zekra
