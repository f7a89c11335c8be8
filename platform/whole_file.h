// Reading a whole file into memory: the program form reads each source at once and keeps
// only what its analysis gives.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_id.h"

namespace zekra {

// Replaces bytes with the whole content of the regular file at path. False, with the
// system's reason (or "not a regular file") in reason, when it cannot be read. With id, the
// identity of the regular file opened goes there (it is left alone when none was opened).
bool read_whole_file(std::string_view path, std::string& bytes, std::string& reason,
                     FileId* id = nullptr);

}  // namespace zekra
