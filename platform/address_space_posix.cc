// The address-space limit on POSIX systems: the soft limit that setrlimit(2) sets on it
// (ulimit -v), where the system has one.
#include <sys/resource.h>

#include "platform/address_space.h"

namespace zekra {

std::optional<std::uint64_t> address_space_limit() {
#ifdef RLIMIT_AS
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    return static_cast<std::uint64_t>(limit.rlim_cur);
#endif
  return std::nullopt;
}

}  // namespace zekra
