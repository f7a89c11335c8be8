// Names of one source: ASCII case folding, and a table that gives every spelling a number
// and every folded name a number, with the keywords the reader needs at fixed numbers.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace zekra::program {

inline char fold_byte(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// The name with ASCII letters in upper case.
std::string fold(std::string_view name);

// Keywords, at these folded numbers in every NameTable.
enum Keyword : std::uint32_t {
  kwIf,
  kwThen,
  kwElse,
  kwOtherwise,
  kwOther,
  kwWhen,
  kwOn,
  kwSnap,
  kwSystem,
  kwProc,
  kwProcedure,
  kwBegin,
  kwPackage,
  kwDo,
  kwSelect,
  kwEnd,
  kwEntry,
  kwDcl,
  kwDeclare,
  kwCall,
  kwGoto,
  kwGo,
  kwTo,
  kwOptions,
  kwMain,
  kwProcess,
  kKeywordCount
};

// The first 16 bytes of a name as two words in memory order, zero beyond its end, and the
// hash the name tables use for them; longer names mix in the rest of their bytes.
struct NameWords {
  std::uint64_t w0;  // bytes 0 to 7
  std::uint64_t w1;  // bytes 8 to 15
};

// The words of the n bytes at p, read byte by byte (nothing past p + n is touched).
NameWords name_words(const char* p, std::size_t n);

// The hash of a name with these words and length; longer names than 16 bytes mix in
// rest_hash of the bytes after the first 16 as rest.
inline std::uint64_t name_hash(NameWords w, std::size_t n, std::uint64_t rest = 0) {
  // One multiplication on the path from the first word to the slot: its upper half, which
  // depends on every bit, rotated down to where the slot index is taken.
  const std::uint64_t x = w.w0 + (w.w1 ^ rest) * 0xC4CEB9FE1A85EC53ull + n;
  return std::rotl(x * 0x9E3779B97F4A7C15ull, 32);
}
// The hash of a long name's bytes after its first 16 (n bytes at p).
std::uint64_t rest_hash(const char* p, std::size_t n);

// Spellings (exact bytes) and folded names of one source. Spellings are views into the
// source's bytes, which must outlive the table. A thread keeps the memory of the last table
// it ended for the next one it makes, emptied, so that a source's table starts with room and
// with the keywords in.
class NameTable {
 public:
  NameTable();
  ~NameTable();
  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;

  // The number of this spelling, added when new.
  std::uint32_t intern(std::string_view spelling);
  // The same for a spelling of n bytes at p whose words w0 and w1 (as NameWords) the caller
  // has at hand.
  std::uint32_t intern_words(const char* p, std::size_t n, std::uint64_t w0, std::uint64_t w1) {
    const std::uint64_t hash = name_hash({w0, w1}, n);
    const std::size_t at = hash & slot_mask_;
    const SpellingSlot& s = spelling_slots_[at];
    // Up to 16 bytes, the words and the length tell the whole spelling; a free slot has
    // length 0. Anything else is looked for further on.
    if (((s.w0 ^ w0) | (s.w1 ^ w1) | (s.size ^ n)) == 0 && n <= 16) return s.id - 1;
    return intern_further(p, n, {w0, w1}, hash);
  }
  std::uint32_t folded_of(std::uint32_t spelling) const { return folded_[spelling]; }
  std::string_view spelling(std::uint32_t id) const { return texts_[id]; }
  std::string_view folded_text(std::uint32_t folded) const {
    const std::size_t begin = folded == 0 ? 0 : folded_ends_[folded - 1];
    return std::string_view(folded_bytes_).substr(begin, folded_ends_[folded] - begin);
  }
  std::size_t folded_count() const { return folded_ends_.size(); }
  std::size_t spelling_count() const { return texts_.size(); }

 private:
  // A slot of the spelling table: enough of the spelling to tell most lookups without
  // reading its record.
  struct SpellingSlot {
    std::uint64_t w0;    // the spelling's bytes 0 to 7 (zero beyond its end)
    std::uint64_t w1;    // its bytes 8 to 15 (zero beyond its end)
    std::uint32_t size;  // its length in bytes
    std::uint32_t id;    // spelling number + 1, 0 when free
  };
  std::uint32_t intern_further(const char* p, std::size_t n, NameWords w, std::uint64_t hash);
  std::uint32_t add_spelling(const char* p, std::size_t n, std::uint64_t hash, NameWords w,
                             std::size_t at);
  std::uint32_t intern_folded(std::string_view folded, std::uint64_t hash);
  static void grow(std::vector<std::uint32_t>& slots, std::size_t count,
                   const std::vector<std::uint64_t>& hashes);
  void grow_spellings();
  void add_keywords();
  void empty();
  struct Spare;
  static Spare& spare();
  // Trades this table's memory for the spare's, both ways alike.
  void swap_memory(Spare& spare);

  std::vector<std::string_view> texts_;       // by spelling number: the bytes as written
  std::vector<std::uint32_t> folded_;         // by spelling number: its folded name's number
  std::vector<std::uint64_t> hashes_;         // by spelling number: the hash of its bytes
  std::vector<SpellingSlot> spelling_slots_;  // open addressing over the spellings
  std::size_t slot_mask_ = 0;                 // spelling_slots_.size() - 1
  std::string folded_bytes_;                  // the folded names, one after another
  std::vector<std::uint32_t> folded_ends_;    // where each folded name ends in folded_bytes_
  std::vector<std::uint64_t> folded_hashes_;  // hash per folded name
  std::vector<std::uint32_t> folded_slots_;   // open addressing: folded number + 1, 0 free
  std::string scratch_;                       // a spelling being folded
};

// A fast hash of a byte string; head gets its first 8 bytes (zero beyond its end).
std::uint64_t hash_bytes(const char* p, std::size_t n, std::uint64_t* head = nullptr);

}  // namespace zekra::program
