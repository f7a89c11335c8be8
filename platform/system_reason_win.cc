// The Windows system's text for an error code, for the Windows forms of the platform units.
// FormatMessageA gives it in the system's code page, as the console shows it.
#include "platform/system_reason_win.h"

#include <windows.h>

#include <cstdio>

namespace zekra {

std::string system_reason(unsigned long code) {
  char text[256];
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  std::string r(text, n);
  while (!r.empty() && (r.back() == '\n' || r.back() == '\r' || r.back() == '.')) r.pop_back();
  if (r.empty()) {
    std::snprintf(text, sizeof text, "system error %lu", code);
    r = text;
  }
  return r;
}

}  // namespace zekra
