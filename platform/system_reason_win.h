// The Windows system's own text for an error code, as the messages that name a reason show it:
// without its closing full stop and line end. Used by the Windows forms of the platform units only.
#pragma once

#include <cstddef>
#include <string>

namespace zekra {

// The text for a Windows error code (GetLastError), or "system error N" when it has none.
std::string system_reason(unsigned long code);

// The length of the system's text of n bytes without its line end and its closing full stop:
// "." or, in a code page that has it (Japanese, Chinese), the ideographic "。".
std::size_t without_full_stop(const char* text, std::size_t n);

}  // namespace zekra
