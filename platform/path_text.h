// Paths as the text of the views that are UTF-8 (JSON, DOT): on POSIX systems a path's bytes
// are that text already; on Windows they are in the system's code page and are converted.
#pragma once

#include <string>
#include <string_view>

namespace zekra {

// The path as UTF-8; a path that is no text of the system's code page is kept as it is.
std::string path_as_utf8(std::string_view path);

}  // namespace zekra
