// Paths as UTF-8 on POSIX systems: a path is bytes, shown as they are (a view replaces what
// is not UTF-8).
#include "platform/path_text.h"

namespace zekra {

std::string path_as_utf8(std::string_view path) {
  return std::string(path);
}

}  // namespace zekra
