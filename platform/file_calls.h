// The few operating-system calls under the report file's steps, supplied by each system's
// files unit; the steps themselves are written once, over these, in files.cc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file_id.h"

namespace zekra {
inline constexpr std::size_t kPathCapacity = 4096;  // longest path handed to the system
}  // namespace zekra

namespace zekra::file_calls {

using Handle = std::intptr_t;  // a descriptor, or a system handle held as a number
inline constexpr Handle kNoHandle = -1;

// Copies path as the system takes it into to (kPathCapacity bytes), NUL-ended; false when it
// does not fit.
bool copy_path(std::string_view path, char* to);

// The length of the directory part of path, its last separator included; 0 for none.
std::size_t directory_length(const char* path);

// A number for this process in the temporary file's name.
unsigned long process_id();

// The system's code for a path that does not fit.
int name_too_long();

// Creates path as a new file to write; kNoHandle when it cannot, with error set and exists
// true when a file of that name is already there.
Handle create_new(const char* path, int& error, bool& exists);

// Writes into to (kPathCapacity bytes) the path that path leads to: each symbolic link at
// its end replaced by the link's text, within the link's directory when that is relative. A
// path that ends in no link is copied as it is. False with error set on failure (a loop, a
// path too long, a link that cannot be read).
bool follow_links(const char* path, char* to, int& error);

// Opens path to be written straight to when it leads (links followed, as the system follows
// them) to an existing file that is neither a regular file nor a directory: a device, a FIFO.
// kNoHandle otherwise, with error set when such a file is there but cannot be opened.
Handle open_existing(const char* path, int& error);

// True when this process may write to the existing file path; false with error set.
bool may_write(const char* path, int& error);

// Gives the file open as h the permission bits mode; false with error set.
bool set_mode(Handle h, std::uint32_t mode, int& error);

// The system's code for a directory where a file is to be written.
int is_a_directory();

// Writes all n bytes; false with error set on failure.
bool write_all(Handle h, const char* data, std::size_t n, int& error);

// Reads up to n bytes; the count, 0 at the end, -1 on failure.
long read_some(Handle h, char* data, std::size_t n);

// Closes h; false with error set when that failed (the data may not have been written).
bool close(Handle h, int& error);

// Closes h, a file only read from, away from the caller's path where the system can: the
// last close of a report just replaced frees its blocks, which may wait on the disk. Every
// handle given is closed by the time the process ends.
void close_later(Handle h);

// Renames from onto to, replacing what to named; false with error set on failure.
bool replace(const char* from, const char* to, int& error);

// Removes the file path names. Safe in a signal handler (or the console event handler).
void remove(const char* path);

// What may_keep found out about a report already there, for open_kept to make sure that it
// opens that very file.
struct KeptFile {
  std::uint64_t size;   // its size in bytes
  FileId id;            // which file it is
  std::uint32_t mode;   // its permission bits
  std::uint64_t owner;  // its owner's number
};

// What a file this process creates is given: its permissions and its owner.
struct NewFile {
  std::uint32_t mode;   // the permission bits
  std::uint64_t owner;  // the owner's number
};

// Asks the system what a new file is given now.
NewFile new_file();

// The directory whose reports were last looked at, and whether it takes new files: a run
// writes its reports in few directories, which are asked once each in turn.
struct CheckedDirectory {
  char path[kPathCapacity];       // its path as the report's path begins, not NUL-ended
  std::size_t length = SIZE_MAX;  // bytes of path; SIZE_MAX for none yet
  bool takes_files = false;       // a temporary file can be made in it
};

// True, with kept filled in, when the report at path, of which there tells, may be left as
// it is: a file of its own (not reached through a link, no other name) that has what a new
// report would be given (made) and that could be replaced. dir_length is
// directory_length(path); checked remembers the answer for the directory.
bool may_keep(const char* path, std::size_t dir_length, const FileInfo& there, const NewFile& made,
              KeptFile& kept, CheckedDirectory& checked);

// Opens the report at path for comparing when it is still the file kept describes, of that
// size, permissions and owner and with no other name; kNoHandle otherwise. Never opens
// anything else.
Handle open_kept(const char* path, const KeptFile& kept);

// True, with id set, for the file open as h.
bool identify(Handle h, FileId& id);

// Sets the modification time of the file open as h to now; false on failure.
bool touch(Handle h);

// The system's text for error.
const char* reason(int error);

// Removes the report's temporary file, if one is being written; for the signal handler and
// the console event handler, in any thread.
void remove_unfinished_report();

}  // namespace zekra::file_calls
