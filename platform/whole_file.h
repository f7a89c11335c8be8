// Reading a whole file into memory: the program form reads each source at once and keeps
// only what its analysis gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_id.h"

namespace zekra {

// Memory for reading files one after another: it is kept from one file to the next and
// never filled with anything before a read writes it.
class FileBuffer {
 public:
  // The bytes of the file read last (empty after a failed read).
  std::string_view bytes() const { return std::string_view(data_, size_); }
  std::size_t capacity() const { return capacity_; }
  // Room for at least n bytes; what the buffer held is lost. The room taken is at least
  // kLeastRoom: memory the reads never reach costs nothing, and so most runs take their room
  // once instead of fresh memory each time a source is larger than all before it.
  void make_room(std::size_t n) {
    size_ = 0;
    if (n <= capacity_) return;
    release();  // the old bytes go before the new ones are taken
    take(n > kLeastRoom ? n : kLeastRoom);
  }
  // Twice the room, the first n bytes kept.
  void grow(std::size_t n) {
    FileBuffer bigger;
    bigger.take(capacity_ * 2);
    std::memcpy(bigger.data_, data_, n);
    *this = std::move(bigger);
  }
  char* data() { return data_; }
  // Where the bytes after the first n go (room for at least one), the room doubled, the first
  // n bytes kept, when n fills it.
  std::span<char> room_after(std::size_t n) {
    if (n == capacity_) grow(n);
    return {data_ + n, capacity_ - n};
  }
  void set_size(std::size_t n) { size_ = n; }
  // Gives the memory back.
  void release() {
    memory_.reset();
    data_ = nullptr;
    capacity_ = 0;
    size_ = 0;
  }

 private:
  static constexpr std::size_t kLeastRoom = std::size_t{4} << 20;  // bytes
  // The bytes begin on a boundary of this many: a read's copy into memory that does not
  // begin where a page of the file does is several times slower.
  static constexpr std::size_t kAlign = 4096;
  // Room for n bytes, from a boundary of kAlign.
  void take(std::size_t n) {
    memory_.reset(new char[n + kAlign]);
    const auto at = reinterpret_cast<std::uintptr_t>(memory_.get());
    data_ = memory_.get() + ((kAlign - at % kAlign) % kAlign);
    capacity_ = n;
  }
  std::unique_ptr<char[]> memory_;  // what was taken: data_ and what aligns it
  char* data_ = nullptr;            // capacity_ bytes, of which the first size_ are the file's
  std::size_t capacity_ = 0;        // bytes at data_
  std::size_t size_ = 0;            // bytes of the file read last
};

// Whether reading a regular file is over after a read that gave got of the asked bytes,
// total bytes read in all: a read gives less than asked only at the end the file had then,
// so once its size at opening is read a further read would only return nothing. A file of
// no size (the system's own files of text) is read until a read returns nothing, since its
// reads may stop short anywhere.
inline bool read_reached_end(std::uint64_t size_at_open, std::size_t asked, std::size_t got,
                             std::uint64_t total) {
  return size_at_open > 0 && got > 0 && got < asked && total >= size_at_open;
}

// Replaces the buffer's bytes with the whole content of the regular file at path. False, with
// the system's reason (or "not a regular file") in reason, when it cannot be read. With id,
// the identity of the regular file opened goes there (it is left alone when none was opened).
// A file larger than the memory there is throws std::bad_alloc, the file closed.
bool read_whole_file(std::string_view path, FileBuffer& buffer, std::string& reason,
                     FileId* id = nullptr);

}  // namespace zekra
