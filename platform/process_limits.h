// The limits the system sets on this process that bound how much of it may run at once:
// its address space (reserved address space counts, whether or not memory backs it) and
// the files it may hold open.
#pragma once

#include <cstdint>
#include <optional>

namespace zekra {

struct ProcessLimits {
  std::optional<std::uint64_t> address_space;  // bytes of address space; nothing: no limit
  std::optional<std::uint64_t> descriptors;    // files open at once; nothing: no limit
};

ProcessLimits process_limits();

}  // namespace zekra
