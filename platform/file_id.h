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

// What a path itself names: a symbolic link at its end is not followed.
enum class FileKind : std::uint8_t { kNone, kRegular, kDirectory, kLink, kOther };

// One look at a path, for every check that needs to know what is there.
struct FileInfo {
  FileKind kind;        // what the path names; kNone when nothing is there to be seen
  bool has_id;          // id is set: the path, a link at its end followed, names a file
  FileId id;            // that file
  std::uint64_t links;  // how many names what the path names has
  std::uint32_t mode;   // its permission bits (0 where the system has none)
  std::uint64_t owner;  // its owner's number (0 where the system has none)
  std::uint64_t size;   // its size in bytes
};

// Looks path up once; a link at its end is followed once more, only for the id.
void file_info_of(std::string_view path, FileInfo& info);

}  // namespace zekra
