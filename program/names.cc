// Names of one source: case folding and the spelling and folded-name tables, both open
// addressing over a fast hash.
#include "program/names.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace zekra::program {

namespace {

constexpr const char* kKeywordTexts[kKeywordCount] = {
    "IF",      "THEN",      "ELSE",  "OTHERWISE", "OTHER", "WHEN",    "ON",   "SNAP",   "SYSTEM",
    "PROC",    "PROCEDURE", "BEGIN", "PACKAGE",   "DO",    "SELECT",  "END",  "ENTRY",  "DCL",
    "DECLARE", "CALL",      "GOTO",  "GO",        "TO",    "OPTIONS", "MAIN", "PROCESS"};

constexpr std::size_t kInitialSlots = 1024;

}  // namespace

std::string fold(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = fold_byte(c);
  return out;
}

namespace {

// The k (< 8) bytes at p as a little-endian word, zero above them.
inline std::uint64_t tail_word(const char* p, std::size_t k) {
  std::uint64_t w = 0;
  for (std::size_t i = 0; i < k; ++i)
    w |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return w;
}

inline std::uint64_t full_word(const char* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  }
  return tail_word(p, 8 - 1) | static_cast<std::uint64_t>(static_cast<unsigned char>(p[7])) << 56;
}

inline std::uint64_t hash_of(const char* p, std::size_t n, std::uint64_t* head) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (n * 0xFF51AFD7ED558CCDull);
  if (head) *head = n >= 8 ? full_word(p) : tail_word(p, n);
  while (n >= 8) {
    h = (h ^ full_word(p)) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 31;
    p += 8;
    n -= 8;
  }
  h = (h ^ tail_word(p, n)) * 0xFF51AFD7ED558CCDull;
  h ^= h >> 29;
  return h;
}

}  // namespace

std::uint64_t hash_bytes(const char* p, std::size_t n, std::uint64_t* head) {
  return hash_of(p, n, head);
}

NameWords name_words(const char* p, std::size_t n) {
  char bytes[16] = {};
  std::memcpy(bytes, p, n < 16 ? n : 16);
  NameWords w;
  std::memcpy(&w.w0, bytes, 8);
  std::memcpy(&w.w1, bytes + 8, 8);
  return w;
}

std::uint64_t rest_hash(const char* p, std::size_t n) {
  std::uint64_t h = 0x2545F4914F6CDD1Dull;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
  }
  if (n > 0) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
  }
  return h ^ (h >> 29);
}

namespace {

// The word with its ASCII lower-case letters in upper case: bit 0x20 cleared on each byte
// from 'a' to 'z' (with its high bit clear, a byte plus 0x80 - k stays within itself).
std::uint64_t fold_word(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t v = w & ~kHigh;
  const std::uint64_t lower =
      (v + kOnes * (0x80 - 'a')) & ~(v + kOnes * (0x80 - 'z' - 1)) & ~w & kHigh;
  return w ^ (lower >> 2);
}

std::uint64_t hash_text(std::string_view text) {
  const std::uint64_t rest = text.size() > 16 ? rest_hash(text.data() + 16, text.size() - 16) : 0;
  return name_hash(name_words(text.data(), text.size()), text.size(), rest);
}

// Clears every used slot of an open-addressing table, given the hash of every entry: from
// each entry's first slot on up to a free one. An entry's slot is reached from its first
// slot over used slots only, so no used slot is left, without passing over the free ones.
template <typename Slot, typename Used>
void clear_slots(std::vector<Slot>& slots, const std::vector<std::uint64_t>& hashes, Used used) {
  // Where most slots are used, clearing them all at once is the cheaper.
  if (hashes.size() * 4 >= slots.size()) {
    std::fill(slots.begin(), slots.end(), Slot{});
    return;
  }
  const std::size_t mask = slots.size() - 1;
  for (const std::uint64_t hash : hashes)
    for (std::size_t at = hash & mask; used(slots[at]); at = (at + 1) & mask) slots[at] = Slot{};
}

}  // namespace

// A table's memory that its thread keeps for the next table it makes: emptied, the keywords
// in.
struct NameTable::Spare {
  bool held = false;                         // the members below are ready for a table
  std::vector<std::string_view> texts;       // a table's texts_, empty
  std::vector<std::uint32_t> folded;         // its folded_, empty
  std::vector<std::uint64_t> hashes;         // its hashes_, empty
  std::vector<SpellingSlot> spelling_slots;  // its spelling_slots_, all free
  std::string folded_bytes;                  // its folded_bytes_: the keywords
  std::vector<std::uint32_t> folded_ends;    // its folded_ends_: the keywords'
  std::vector<std::uint64_t> folded_hashes;  // its folded_hashes_: the keywords'
  std::vector<std::uint32_t> folded_slots;   // its folded_slots_: the keywords'
  std::string scratch;                       // its scratch_
};

namespace {
// The most slots of a table kept: the memory of one large source is not held while the
// others are read.
constexpr std::size_t kKeptSlots = std::size_t{1} << 16;
}  // namespace

NameTable::Spare& NameTable::spare() {
  thread_local Spare kept;
  return kept;
}

NameTable::NameTable() {
  Spare& spare = NameTable::spare();
  if (spare.held) {
    spare.held = false;
    swap_memory(spare);
    slot_mask_ = spelling_slots_.size() - 1;
    return;
  }
  spelling_slots_.assign(kInitialSlots, SpellingSlot{0, 0, 0, 0});
  slot_mask_ = kInitialSlots - 1;
  folded_slots_.assign(kInitialSlots, 0);
  add_keywords();
}

NameTable::~NameTable() {
  Spare& spare = NameTable::spare();
  // A table of this thread that ended before this one is kept already, or this one is too
  // large to keep.
  if (spare.held || spelling_slots_.size() > kKeptSlots || folded_slots_.size() > kKeptSlots)
    return;
  empty();
  swap_memory(spare);
  spare.held = true;
}

void NameTable::swap_memory(Spare& spare) {
  texts_.swap(spare.texts);
  folded_.swap(spare.folded);
  hashes_.swap(spare.hashes);
  spelling_slots_.swap(spare.spelling_slots);
  folded_bytes_.swap(spare.folded_bytes);
  folded_ends_.swap(spare.folded_ends);
  folded_hashes_.swap(spare.folded_hashes);
  folded_slots_.swap(spare.folded_slots);
  scratch_.swap(spare.scratch);
}

void NameTable::add_keywords() {
  struct Hashes {
    std::uint64_t of[kKeywordCount];  // per keyword
  };
  static const Hashes hashes = [] {
    Hashes h{};
    for (std::size_t k = 0; k < kKeywordCount; ++k) h.of[k] = hash_text(kKeywordTexts[k]);
    return h;
  }();
  for (std::size_t k = 0; k < kKeywordCount; ++k) intern_folded(kKeywordTexts[k], hashes.of[k]);
}

// Back to a new table's content, the memory kept: no spellings, only the keywords' folded
// names.
void NameTable::empty() {
  clear_slots(spelling_slots_, hashes_, [](const SpellingSlot& s) { return s.id != 0; });
  texts_.clear();
  folded_.clear();
  hashes_.clear();
  clear_slots(folded_slots_, folded_hashes_, [](std::uint32_t s) { return s != 0; });
  folded_bytes_.clear();
  folded_ends_.clear();
  folded_hashes_.clear();
  add_keywords();
}

void NameTable::grow(std::vector<std::uint32_t>& slots, std::size_t count,
                     const std::vector<std::uint64_t>& hashes) {
  std::vector<std::uint32_t> bigger(slots.size() * 2, 0);
  const std::size_t mask = bigger.size() - 1;
  for (std::size_t id = 0; id < count; ++id) {
    std::size_t at = hashes[id] & mask;
    while (bigger[at] != 0) at = (at + 1) & mask;
    bigger[at] = static_cast<std::uint32_t>(id + 1);
  }
  slots.swap(bigger);
}

std::uint32_t NameTable::intern_folded(std::string_view folded, std::uint64_t hash) {
  const std::size_t mask = folded_slots_.size() - 1;
  std::size_t at = hash & mask;
  while (const std::uint32_t slot = folded_slots_[at]) {
    if (folded_hashes_[slot - 1] == hash && folded_text(slot - 1) == folded) return slot - 1;
    at = (at + 1) & mask;
  }
  const auto id = static_cast<std::uint32_t>(folded_ends_.size());
  folded_bytes_.append(folded);
  folded_ends_.push_back(static_cast<std::uint32_t>(folded_bytes_.size()));
  folded_hashes_.push_back(hash);
  folded_slots_[at] = id + 1;
  if ((folded_ends_.size() + 1) * 2 > folded_slots_.size())
    grow(folded_slots_, folded_ends_.size(), folded_hashes_);
  return id;
}

void NameTable::grow_spellings() {
  std::vector<SpellingSlot> bigger(spelling_slots_.size() * 2, SpellingSlot{0, 0, 0, 0});
  const std::size_t mask = bigger.size() - 1;
  for (const SpellingSlot& slot : spelling_slots_) {
    if (slot.id == 0) continue;
    std::size_t at = hashes_[slot.id - 1] & mask;
    while (bigger[at].id != 0) at = (at + 1) & mask;
    bigger[at] = slot;
  }
  spelling_slots_.swap(bigger);
  slot_mask_ = spelling_slots_.size() - 1;
}

// The hash given leaves out the bytes after the first 16.
std::uint32_t NameTable::intern_further(const char* p, std::size_t n, NameWords w,
                                        std::uint64_t hash) {
  if (n > 16) hash = name_hash(w, n, rest_hash(p + 16, n - 16));
  std::size_t at = hash & slot_mask_;
  while (true) {
    const SpellingSlot& s = spelling_slots_[at];
    if (s.id == 0) return add_spelling(p, n, hash, w, at);
    if (((s.w0 ^ w.w0) | (s.w1 ^ w.w1) | (s.size ^ n)) == 0 &&
        (n <= 16 || std::memcmp(texts_[s.id - 1].data() + 16, p + 16, n - 16) == 0))
      return s.id - 1;
    at = (at + 1) & slot_mask_;
  }
}

std::uint32_t NameTable::add_spelling(const char* p, std::size_t n, std::uint64_t hash, NameWords w,
                                      std::size_t at) {
  std::string_view folded_text;
  NameWords f;
  char short_folded[16];
  if (n <= 16) {
    // The words hold the whole spelling: folded a word at a time.
    f = {fold_word(w.w0), fold_word(w.w1)};
    std::memcpy(short_folded, &f.w0, 8);
    std::memcpy(short_folded + 8, &f.w1, 8);
    folded_text = std::string_view(short_folded, n);
  } else {
    scratch_.assign(p, n);
    for (char& c : scratch_) c = fold_byte(c);
    folded_text = scratch_;
    f = name_words(scratch_.data(), n);
  }
  const bool changed = f.w0 != w.w0 || f.w1 != w.w1 ||
                       (n > 16 && std::memcmp(p + 16, scratch_.data() + 16, n - 16) != 0);
  const std::uint64_t folded_hash = !changed  ? hash
                                    : n <= 16 ? name_hash(f, n)
                                              : hash_text(folded_text);
  const std::uint32_t folded = intern_folded(folded_text, folded_hash);
  const auto id = static_cast<std::uint32_t>(texts_.size());
  texts_.emplace_back(p, n);
  folded_.push_back(folded);
  hashes_.push_back(hash);
  spelling_slots_[at] = {w.w0, w.w1, static_cast<std::uint32_t>(n), id + 1};
  if ((texts_.size() + 1) * 2 > spelling_slots_.size()) grow_spellings();
  return id;
}

std::uint32_t NameTable::intern(std::string_view spelling) {
  const NameWords w = name_words(spelling.data(), spelling.size());
  return intern_words(spelling.data(), spelling.size(), w.w0, w.w1);
}

}  // namespace zekra::program
