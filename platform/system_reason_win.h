// The Windows system's own text for an error code, as the messages that name a reason show it:
// without its closing full stop and line end. Used by the Windows forms of the platform units only.
#pragma once

#include <string>

namespace zekra {

// The text for a Windows error code (GetLastError), or "system error N" when it has none.
std::string system_reason(unsigned long code);

}  // namespace zekra
