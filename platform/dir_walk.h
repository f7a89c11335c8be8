// Walking a directory tree for the program form: every regular file below a directory whose
// name passes a test, without following links to directories; and what a path names on disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_id.h"

namespace zekra {

enum class PathKind { kMissing, kFile, kDirectory, kOther, kUnseen, kTooLong };

// What path names, symbolic links followed: nothing, a regular file, a directory, anything
// else (a device, a FIFO), what the system cannot look at (no right to search a directory on
// the way, a loop of links), or a name longer than the system takes; id is set for a
// regular file.
PathKind path_kind(std::string_view path, FileId& id);

// A regular file found by a walk.
struct WalkedFile {
  std::string path;      // the directory as given, a separator, then the path below it
  FileId id{};           // the file's identity, when id_known
  bool id_known = true;  // false when the walk was asked for no identities and did not look
};

// A directory below the walk's top that could not be read, or a source file found that cannot
// be reached by its path.
struct WalkProblem {
  std::string path;       // the directory or file, formed as the files' paths are
  std::string reason;     // the system's reason, or why the path does not reach it
  bool directory = true;  // a directory; else a file the walk would have taken
};

// Adds to files every regular file at any depth below dir whose name keep accepts, in no
// particular order. Names beginning with "." are passed over with everything below them, and
// links to directories are not followed (links to regular files are). The walk keeps its own
// list of directories still to read, so deep trees cannot exhaust the stack. False when dir
// itself cannot be read (problems then holds it). With ids false, a file that the directory
// itself tells to be a regular file is taken without looking it up (id_known false): the
// caller learns its identity when it opens it.
bool walk_directory(std::string_view dir, bool (*keep)(std::string_view name),
                    std::vector<WalkedFile>& files, std::vector<WalkProblem>& problems,
                    bool ids = true);

}  // namespace zekra
