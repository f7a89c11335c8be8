// The address-space limit on Windows: none. A job object limits committed memory, which
// reserved address space does not count against.
#include "platform/address_space.h"

namespace zekra {

std::optional<std::uint64_t> address_space_limit() {
  return std::nullopt;
}

}  // namespace zekra
