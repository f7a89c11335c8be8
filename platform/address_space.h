// The room the system leaves this process for its address space: reserved address space
// counts against it, whether or not memory backs it.
#pragma once

#include <cstdint>
#include <optional>

namespace zekra {

// The limit on the process's address space in bytes; nothing when there is none.
std::optional<std::uint64_t> address_space_limit();

}  // namespace zekra
