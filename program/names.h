// Names of one source: ASCII case folding, and a table that gives every spelling a number
// and every folded name a number, with the keywords the reader needs at fixed numbers.
#pragma once

#include <cstdint>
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

// Spellings (exact bytes) and folded names of one source. Spellings are views into the
// source's bytes, which must outlive the table.
class NameTable {
 public:
  NameTable();

  // The number of this spelling, added when new. Bytes after it up to readable (when given)
  // may be read, which makes short names quicker.
  std::uint32_t intern(std::string_view spelling, const char* readable = nullptr);
  std::uint32_t folded_of(std::uint32_t spelling) const { return spellings_[spelling].folded; }
  std::string_view spelling(std::uint32_t id) const { return spellings_[id].text; }
  std::string_view folded_text(std::uint32_t folded) const {
    const std::size_t begin = folded == 0 ? 0 : folded_ends_[folded - 1];
    return std::string_view(folded_bytes_).substr(begin, folded_ends_[folded] - begin);
  }
  std::size_t folded_count() const { return folded_ends_.size(); }
  std::size_t spelling_count() const { return spellings_.size(); }

 private:
  // One spelling: its bytes, their hash and its folded name's number.
  struct Spelling {
    std::string_view text;  // the bytes as written
    std::uint64_t hash;     // hash of the bytes
    std::uint32_t folded;   // number of the folded name
  };
  // A slot of the spelling table: enough of the spelling to tell most lookups without
  // reading its record.
  struct SpellingSlot {
    std::uint64_t head;  // the spelling's first 8 bytes (zero beyond its end)
    std::uint32_t tag;   // its length (up to 255) in the top byte, 24 bits of its hash below
    std::uint32_t id;    // spelling number + 1, 0 when free
  };
  std::uint32_t intern_folded(std::string_view folded, std::uint64_t hash);
  static void grow(std::vector<std::uint32_t>& slots, std::size_t count,
                   const std::vector<std::uint64_t>& hashes);
  void grow_spellings();

  std::vector<Spelling> spellings_;           // by spelling number
  std::vector<SpellingSlot> spelling_slots_;  // open addressing over the spellings
  std::string folded_bytes_;                  // the folded names, one after another
  std::vector<std::uint32_t> folded_ends_;    // where each folded name ends in folded_bytes_
  std::vector<std::uint64_t> folded_hashes_;  // hash per folded name
  std::vector<std::uint32_t> folded_slots_;   // open addressing: folded number + 1, 0 free
  std::string scratch_;                       // a spelling being folded
};

// A fast hash of a byte string; head gets its first 8 bytes (zero beyond its end).
std::uint64_t hash_bytes(const char* p, std::size_t n, std::uint64_t* head = nullptr);

}  // namespace zekra::program
