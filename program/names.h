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

// The hash of a name with these words and length; longer names than 16 bytes mix in the
// hash of the bytes after the first 16 as rest.
inline std::uint64_t name_hash(NameWords w, std::size_t n, std::uint64_t rest = 0) {
  // The two words multiplied side by side, so that one multiplication stands between the
  // words and the slot; a table takes its slot from the top bits, which depend on every bit
  // of both.
  return (w.w0 + n) * 0x9E3779B97F4A7C15ull ^ (w.w1 ^ rest) * 0xC4CEB9FE1A85EC53ull;
}

// Spellings (exact bytes) and folded names of one source. Spellings are views into the
// source's bytes, which must outlive the table. A thread keeps the memory of the last table
// it ended for the next one it makes, so that a source's table starts with room; each table
// starts on a small part of that memory and takes more only as it fills.
class NameTable {
 public:
  NameTable();
  ~NameTable();
  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;

  // The number of this spelling (never empty), added when new.
  std::uint32_t intern(std::string_view spelling);
  // The same for a spelling of n bytes at p whose words w0 and w1 (as NameWords) the caller
  // has at hand.
  std::uint32_t intern_words(const char* p, std::size_t n, std::uint64_t w0, std::uint64_t w1) {
    const std::uint64_t hash = name_hash({w0, w1}, n);
    const std::size_t at = hash >> slot_shift_;
    const SpellingSlot& s = spelling_slots_[at];
    // Up to 8 bytes (nearly every name), the first word and the length tell the whole
    // spelling; a free slot has length 0, and a longer spelling's slot a length no spelling
    // has. Anything else is looked for further on.
    if (((s.w0 ^ w0) | (s.size ^ n)) == 0) return s.id;
    return intern_further(p, n, w0, hash);
  }
  std::uint32_t folded_of(std::uint32_t spelling) const { return spellings_[spelling].folded; }
  std::string_view spelling(std::uint32_t id) const {
    const Spelling& s = spellings_[id];
    return std::string_view(s.text, s.size);
  }
  std::string_view folded_text(std::uint32_t folded) const;
  std::size_t folded_count() const { return folded_count_; }
  std::size_t spelling_count() const { return spelling_count_; }

 private:
  // A slot of the spelling table or of the folded table: all of a name of up to 8 bytes,
  // four slots to a cache line; a longer name is checked against its record. A free slot is
  // all zero: no name is empty.
  struct SpellingSlot {
    std::uint64_t w0;    // the name's bytes 0 to 7 (zero beyond its end)
    std::uint32_t size;  // its length in bytes, 0 when free; over 8 with kLongSpelling added
    std::uint32_t id;    // its number
  };
  // Added to the length in the slot of a name over 8 bytes, so that its slot tells no lookup
  // of the same first 8 bytes and length that it is the same (names stay well under 2 GB).
  static constexpr std::uint32_t kLongSpelling = std::uint32_t{1} << 31;
  static std::uint32_t slot_size(std::size_t n) {
    return static_cast<std::uint32_t>(n > 8 ? n | kLongSpelling : n);
  }
  // A spelling by its number.
  struct Spelling {
    const char* text;      // its bytes, in the source
    std::uint32_t size;    // its length in bytes
    std::uint32_t folded;  // its folded name's number
    std::uint32_t slot;    // where its slot stands
  };
  // A folded name by its number; aligned to 8 bytes, which pads it to 32, so that the
  // number of records is a shift of their bytes.
  struct alignas(8) FoldedName {
    char head[16];       // its first 16 bytes, zero beyond its end
    std::uint32_t size;  // its length in bytes
    std::uint32_t at;    // longer than 16 bytes: where in long_folded_ the whole name begins
    std::uint32_t slot;  // where its slot stands
  };
  struct Keywords;
  static const Keywords& keywords();

  std::uint32_t intern_further(const char* p, std::size_t n, std::uint64_t w0, std::uint64_t hash);
  std::uint32_t intern_long(const char* p, std::size_t n, NameWords w, std::uint64_t hash);
  // The spelling's length is at most 8 bytes where kShort.
  template <bool kShort>
  std::uint32_t add_spelling(const char* p, std::size_t n, NameWords w, std::size_t at);
  const char* folded_rest(const char* p, std::size_t n);
  void add_long_folded(FoldedName& name, const char* text);
  bool same_tail(const FoldedName& name, std::uint64_t w1, const char* text, std::size_t n) const;
  void grow_spellings();
  void grow_folded();
  void empty();
  struct Spare;
  static Spare& spare();
  // Trades this table's memory for the spare's, both ways alike.
  void swap_memory(Spare& spare);

  std::vector<Spelling> spellings_;           // by spelling number, up to spelling_count_
  std::size_t spelling_count_ = 0;            // the spellings
  std::vector<SpellingSlot> spelling_slots_;  // open addressing over the spellings, in use up
                                              // to slot_mask_
  std::size_t slot_mask_ = 0;                 // the spelling slots in use - 1
  unsigned slot_shift_ = 64;                  // 64 - log2 of the spelling slots in use
  std::vector<FoldedName> folded_names_;      // by folded number, up to folded_count_
  std::size_t folded_count_ = 0;              // the folded names
  std::vector<SpellingSlot> folded_slots_;    // open addressing over the folded names, in use
                                              // up to folded_mask_
  std::size_t folded_mask_ = 0;               // the folded slots in use - 1
  unsigned folded_shift_ = 64;                // 64 - log2 of the folded slots in use
  std::vector<char> long_folded_;             // the folded names over 16 bytes, one after another
  std::vector<char> scratch_;                 // a spelling over 16 bytes being folded
};

// A fast hash of a byte string; head gets its first 8 bytes (zero beyond its end).
std::uint64_t hash_bytes(const char* p, std::size_t n, std::uint64_t* head = nullptr);

}  // namespace zekra::program
