// The process's limits on POSIX systems: the soft limits that setrlimit(2) sets (ulimit -v
// and ulimit -n), where the system has them.
#include <sys/resource.h>

#include "platform/process_limits.h"

namespace zekra {
namespace {

std::optional<std::uint64_t> soft_limit(int resource) {
  struct rlimit limit;
  if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    return static_cast<std::uint64_t>(limit.rlim_cur);
  return std::nullopt;
}

}  // namespace

ProcessLimits process_limits() {
  ProcessLimits limits;
#ifdef RLIMIT_AS
  limits.address_space = soft_limit(RLIMIT_AS);
#endif
  limits.descriptors = soft_limit(RLIMIT_NOFILE);
  return limits;
}

}  // namespace zekra
