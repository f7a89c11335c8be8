// The Windows system's text for an error code, for the Windows forms of the platform units.
// FormatMessageA gives it in the system's code page, as the console shows it.
#include "platform/system_reason_win.h"

#include <windows.h>

#include <cstdio>

namespace zekra {

std::size_t without_full_stop(const char* text, std::size_t n) {
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) --n;
  if (n == 0) return 0;
  // The last character's first byte, found from the start: a second byte may look like a
  // first one.
  std::size_t last = 0;
  for (std::size_t i = 0; i < n; ++i) {
    last = i;
    if (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < n) ++i;
  }
  if (last == n - 1) return text[last] == '.' ? n - 1 : n;
  wchar_t w = 0;
  const bool stop = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text + last, 2, &w, 1) == 1 &&
                    w == 0x3002;  // "。"
  return stop ? last : n;
}

std::string system_reason(unsigned long code) {
  char text[256];
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  std::string r(text, without_full_stop(text, n));
  if (r.empty()) {
    std::snprintf(text, sizeof text, "system error %lu", code);
    r = text;
  }
  return r;
}

}  // namespace zekra
