// The process's limits on Windows: none that matter here. A job object limits committed
// memory, which reserved address space does not count against, and handles are not few.
#include "platform/process_limits.h"

namespace zekra {

ProcessLimits process_limits() {
  return {};
}

}  // namespace zekra
