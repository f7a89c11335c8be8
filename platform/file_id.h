// Which file on disk a path names: the identity that two paths of one file share, whatever
// their spelling (links, case, separators).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zekra {

struct FileId {
  std::uint64_t volume;  // the device or volume the file lives on
  std::uint64_t index;   // the file's number on that volume

  bool operator==(const FileId&) const = default;
};

struct FileIdHash {
  std::size_t operator()(const FileId& id) const {
    return static_cast<std::size_t>(id.index * 0x9E3779B97F4A7C15ull ^ id.volume);
  }
};

// True, with id set, when path names an existing file (links followed).
bool file_id_of(std::string_view path, FileId& id);

}  // namespace zekra
