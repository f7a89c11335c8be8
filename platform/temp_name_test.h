// Shared by the tests of the report file on each system: the temporary names that a later
// process of the same number tries after the one a run used.
#pragma once

#include <string>

namespace zekra::testing {

// The name step serials after used (.zekra-PID-SERIAL.tmp).
inline std::string later_temp_name(const std::string& used, unsigned step) {
  const std::size_t dash = used.rfind('-');
  const unsigned serial = static_cast<unsigned>(std::stoul(used.substr(dash + 1)));
  return used.substr(0, dash + 1) + std::to_string(serial + step) + ".tmp";
}

}  // namespace zekra::testing
