// Names of one source: case folding and the spelling and folded-name tables, both open
// addressing over a fast hash.
#include "program/names.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/word_scan.h"

namespace zekra::program {

namespace {

constexpr const char* kKeywordTexts[kKeywordCount] = {
    "IF",      "THEN",      "ELSE",  "OTHERWISE", "OTHER", "WHEN",    "ON",   "SNAP",   "SYSTEM",
    "PROC",    "PROCEDURE", "BEGIN", "PACKAGE",   "DO",    "SELECT",  "END",  "ENTRY",  "DCL",
    "DECLARE", "CALL",      "GOTO",  "GO",        "TO",    "OPTIONS", "MAIN", "PROCESS"};

// The slots a table starts on: the spellings' table, looked up on every name, is kept
// sparse; the folded names' is looked up only for new spellings.
constexpr std::size_t kInitialSlots = 4096;
constexpr std::size_t kInitialFoldedSlots = 1024;

// 64 - log2 of a number of slots: a table's slot for a hash is its top bits.
constexpr unsigned shift_for(std::size_t slots) {
  return static_cast<unsigned>(64 - std::countr_zero(slots));
}
constexpr unsigned kInitialShift = shift_for(kInitialSlots);
constexpr unsigned kInitialFoldedShift = shift_for(kInitialFoldedSlots);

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

namespace {

// A word of the last k (1 to 8) of the eight bytes before end, and of no byte before them:
// the end of a name's rest without the bytes before the rest, which may be in another case
// than those of the name it is compared with.
std::uint64_t last_bytes(const char* end, std::size_t k) {
  const std::uint64_t w = words::load(end - 8);
  const auto drop = static_cast<unsigned>(8 * (8 - k));
  if constexpr (std::endian::native == std::endian::little) return w >> drop;
  return w << drop;
}

// The hash of a long name's bytes after its first 16 (n > 0 bytes at p): a word at a time,
// the last of up to eight bytes read as the name's last eight bytes.
std::uint64_t rest_hash(const char* p, std::size_t n) {
  std::uint64_t h = 0x2545F4914F6CDD1Dull;
  for (; n > 8; p += 8, n -= 8) h = (h ^ words::load(p)) * 0xFF51AFD7ED558CCDull;
  h = (h ^ last_bytes(p + n, n)) * 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 29);
}

// Whether the n > 0 bytes at a and at b are the same; both are the rest of names of over 16
// bytes, so the eight bytes before their ends may be read.
bool same_rest(const char* a, const char* b, std::size_t n) {
  for (; n > 8; a += 8, b += 8, n -= 8)
    if (words::load(a) != words::load(b)) return false;
  return last_bytes(a + n, n) == last_bytes(b + n, n);
}

// The hash of a name of n bytes at p whose first 16 bytes are the words w.
std::uint64_t full_hash(NameWords w, const char* p, std::size_t n) {
  return name_hash(w, n, n > 16 ? rest_hash(p + 16, n - 16) : 0);
}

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

// Whether any of the n bytes at p is an ASCII lower-case letter.
bool has_lower(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] >= 'a' && p[i] <= 'z') return true;
  return false;
}

// The most slots of a table kept: the memory of one large source is not held while the
// others are read.
constexpr std::size_t kKeptSlots = std::size_t{1} << 16;

}  // namespace

// The keywords' folded names and their slots in a folded table of kInitialFoldedSlots, built
// once: every table starts with them.
struct NameTable::Keywords {
  FoldedName names[kKeywordCount];    // by folded number
  SpellingSlot slots[kKeywordCount];  // the slot of each
};

const NameTable::Keywords& NameTable::keywords() {
  static const Keywords built = [] {
    Keywords k{};
    std::vector<SpellingSlot> table(kInitialFoldedSlots, SpellingSlot{});
    for (std::size_t id = 0; id < kKeywordCount; ++id) {
      const std::string_view text = kKeywordTexts[id];
      const NameWords w = name_words(text.data(), text.size());
      FoldedName& name = k.names[id];
      std::memcpy(name.head, text.data(), text.size());
      name.size = static_cast<std::uint32_t>(text.size());
      std::size_t at = name_hash(w, text.size()) >> kInitialFoldedShift;
      while (table[at].size != 0) at = (at + 1) & (kInitialFoldedSlots - 1);
      table[at] = {w.w0, slot_size(name.size), static_cast<std::uint32_t>(id)};
      name.slot = static_cast<std::uint32_t>(at);
      k.slots[id] = table[at];
    }
    return k;
  }();
  return built;
}

// A table's memory that its thread keeps for the next table it makes: no names, every slot
// free.
struct NameTable::Spare {
  bool held = false;                         // the members below are ready for a table
  std::vector<Spelling> spellings;           // a table's spellings_
  std::vector<SpellingSlot> spelling_slots;  // its spelling_slots_, all free
  std::vector<FoldedName> folded_names;      // its folded_names_
  std::vector<SpellingSlot> folded_slots;    // its folded_slots_, all free
  std::vector<char> long_folded;             // its long_folded_, empty
  std::vector<char> scratch;                 // its scratch_
};

NameTable::Spare& NameTable::spare() {
  thread_local Spare kept;
  return kept;
}

NameTable::NameTable() {
  Spare& spare = NameTable::spare();
  if (spare.held) {
    spare.held = false;
    swap_memory(spare);
  } else {
    spelling_slots_.assign(kInitialSlots, SpellingSlot{});
    folded_slots_.assign(kInitialFoldedSlots, SpellingSlot{});
    spellings_.resize(kInitialSlots / 2);
    folded_names_.resize(kInitialFoldedSlots / 2);
  }
  // Every slot is free: the table starts on the first slots of each, with the keywords in.
  slot_mask_ = kInitialSlots - 1;
  slot_shift_ = kInitialShift;
  folded_mask_ = kInitialFoldedSlots - 1;
  folded_shift_ = kInitialFoldedShift;
  const Keywords& k = keywords();
  std::copy(std::begin(k.names), std::end(k.names), folded_names_.begin());
  folded_count_ = kKeywordCount;
  for (std::size_t id = 0; id < kKeywordCount; ++id) folded_slots_[k.names[id].slot] = k.slots[id];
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
  spellings_.swap(spare.spellings);
  spelling_slots_.swap(spare.spelling_slots);
  folded_names_.swap(spare.folded_names);
  folded_slots_.swap(spare.folded_slots);
  long_folded_.swap(spare.long_folded);
  scratch_.swap(spare.scratch);
}

// No names and every slot free, the memory kept: each name's record tells its slot.
void NameTable::empty() {
  for (std::size_t id = 0; id < spelling_count_; ++id)
    spelling_slots_[spellings_[id].slot] = SpellingSlot{};
  for (std::size_t id = 0; id < folded_count_; ++id)
    folded_slots_[folded_names_[id].slot] = SpellingSlot{};
  spelling_count_ = 0;
  folded_count_ = 0;
  long_folded_.clear();
}

std::string_view NameTable::folded_text(std::uint32_t folded) const {
  const FoldedName& f = folded_names_[folded];
  if (f.size <= 16) return std::string_view(f.head, f.size);
  return std::string_view(long_folded_.data() + f.at, f.size);
}

namespace {

// Doubles the slots in use of an open-addressing table over the first count records, each
// of which knows its slot, taking more memory only where the table has not enough, and puts
// every record in again; slot_of(record) gives the slot a record takes, but for its number.
// The records have room for half as many as the slot memory: a table is kept no more than
// half full, so a new record needs no check for room.
template <typename Slot, typename Record, typename SlotOf>
void grow_slots(std::vector<Slot>& slots, std::size_t& mask, unsigned& shift,
                std::vector<Record>& records, std::size_t count, SlotOf slot_of) {
  const std::size_t size = (mask + 1) * 2;
  for (std::size_t id = 0; id < count; ++id) slots[records[id].slot] = Slot{};
  if (slots.size() < size) slots.resize(size, Slot{});
  if (records.size() < size / 2) records.resize(size / 2);
  mask = size - 1;
  shift = shift_for(size);
  for (std::size_t id = 0; id < count; ++id) {
    Record& r = records[id];
    std::uint64_t hash = 0;
    Slot slot = slot_of(r, hash);
    slot.id = static_cast<std::uint32_t>(id);
    std::size_t at = hash >> shift;
    while (slots[at].size != 0) at = (at + 1) & mask;
    slots[at] = slot;
    r.slot = static_cast<std::uint32_t>(at);
  }
}

}  // namespace

void NameTable::grow_spellings() {
  grow_slots(spelling_slots_, slot_mask_, slot_shift_, spellings_, spelling_count_,
             [](const Spelling& s, std::uint64_t& hash) {
               const NameWords w = name_words(s.text, s.size);
               hash = full_hash(w, s.text, s.size);
               return SpellingSlot{w.w0, slot_size(s.size), 0};
             });
}

void NameTable::grow_folded() {
  grow_slots(folded_slots_, folded_mask_, folded_shift_, folded_names_, folded_count_,
             [this](const FoldedName& f, std::uint64_t& hash) {
               NameWords w;
               std::memcpy(&w.w0, f.head, 8);
               std::memcpy(&w.w1, f.head + 8, 8);
               hash = full_hash(w, long_folded_.data() + f.at, f.size);
               return SpellingSlot{w.w0, slot_size(f.size), 0};
             });
}

// The bytes of the folded name of a spelling of n > 16 bytes at p, of which only those past
// the first 16 are read: p itself when those have no lower-case letter.
const char* NameTable::folded_rest(const char* p, std::size_t n) {
  if (!has_lower(p + 16, n - 16)) return p;
  scratch_.resize(n);
  std::memcpy(scratch_.data(), p, 16);
  for (std::size_t i = 16; i < n; ++i) scratch_[i] = fold_byte(p[i]);
  return scratch_.data();
}

// A new folded name's bytes over 16 (whole at text, its first 16 taken from name) into
// long_folded_.
void NameTable::add_long_folded(FoldedName& name, const char* text) {
  name.at = static_cast<std::uint32_t>(long_folded_.size());
  long_folded_.insert(long_folded_.end(), name.head, name.head + 16);
  long_folded_.insert(long_folded_.end(), text + 16, text + name.size);
}

// A new spelling into the free slot at, and its folded name looked up from the words at
// hand (and past 16 bytes from the bytes), added when new. Most spellings are short, at
// most 8 bytes: their own copy leaves out the work on the second word and the rest.
template <bool kShort>
std::uint32_t NameTable::add_spelling(const char* p, std::size_t n, NameWords w, std::size_t at) {
  const bool long_name = !kShort && n > 16;  // over 16 bytes
  const NameWords f{fold_word(w.w0), kShort ? 0 : fold_word(w.w1)};
  // The folded name's hash taken afresh (the spelling's own where nothing folds): passing
  // the spelling's along would take an argument more than registers hold.
  const char* const text = long_name ? folded_rest(p, n) : p;  // the folded bytes past 16
  const std::uint64_t folded_hash = name_hash(f, n, long_name ? rest_hash(text + 16, n - 16) : 0);
  const auto size = static_cast<std::uint32_t>(n);
  std::size_t folded_at = folded_hash >> folded_shift_;
  std::uint32_t folded;
  while (true) {
    const SpellingSlot& s = folded_slots_[folded_at];
    if (s.size == 0) {
      folded = static_cast<std::uint32_t>(folded_count_++);
      FoldedName& name = folded_names_[folded];
      std::memcpy(name.head, &f.w0, 8);
      std::memcpy(name.head + 8, &f.w1, 8);
      name.size = size;
      name.at = 0;
      name.slot = static_cast<std::uint32_t>(folded_at);
      if (long_name) add_long_folded(name, text);
      folded_slots_[folded_at] = {f.w0, slot_size(n), folded};
      if ((std::size_t{folded} + 2) * 2 > folded_mask_ + 1) grow_folded();
      break;
    }
    if (((s.w0 ^ f.w0) | (s.size ^ slot_size(n))) == 0 &&
        (kShort || n <= 8 || same_tail(folded_names_[s.id], f.w1, text, n))) {
      folded = s.id;
      break;
    }
    folded_at = (folded_at + 1) & folded_mask_;
  }
  const auto id = static_cast<std::uint32_t>(spelling_count_++);
  spellings_[id] = {p, size, folded, static_cast<std::uint32_t>(at)};
  spelling_slots_[at] = {w.w0, slot_size(n), id};
  if ((std::size_t{id} + 2) * 2 > slot_mask_ + 1) grow_spellings();
  return id;
}

// Whether a folded name of n > 8 bytes, the same as name in its first 8, is name: its second
// word is w1 and its bytes past 16 are at text + 16.
bool NameTable::same_tail(const FoldedName& name, std::uint64_t w1, const char* text,
                          std::size_t n) const {
  std::uint64_t head1;
  std::memcpy(&head1, name.head + 8, 8);
  return head1 == w1 &&
         (n <= 16 || same_rest(long_folded_.data() + name.at + 16, text + 16, n - 16));
}

// A spelling whose first probe failed: up to 8 bytes (whose first word w0 is all of it),
// on from the slot after; longer, apart, with its words taken afresh (the caller keeps no
// second word for a call that is seldom made).
std::uint32_t NameTable::intern_further(const char* p, std::size_t n, std::uint64_t w0,
                                        std::uint64_t hash) {
  if (n > 8) return intern_long(p, n, name_words(p, n), hash);
  std::size_t at = hash >> slot_shift_;
  while (true) {
    const SpellingSlot& s = spelling_slots_[at];
    // The rest of a new spelling's work apart, called last, so that a lookup alone is
    // light.
    if (s.size == 0) return add_spelling<true>(p, n, {w0, 0}, at);
    if (((s.w0 ^ w0) | (s.size ^ n)) == 0) return s.id;
    at = (at + 1) & slot_mask_;
  }
}

// A spelling over 8 bytes, whose slot is found from the hash of all its bytes (hash, up to
// 16 bytes), checked past its first 8 bytes against the spelling's own.
std::uint32_t NameTable::intern_long(const char* p, std::size_t n, NameWords w,
                                     std::uint64_t hash) {
  if (n > 16) hash = name_hash(w, n, rest_hash(p + 16, n - 16));
  std::size_t at = hash >> slot_shift_;
  const std::uint32_t size = slot_size(n);
  while (true) {
    const SpellingSlot& s = spelling_slots_[at];
    if (s.size == 0) return add_spelling<false>(p, n, w, at);
    if (((s.w0 ^ w.w0) | (s.size ^ size)) == 0 &&
        std::memcmp(spellings_[s.id].text + 8, p + 8, n - 8) == 0)
      return s.id;
    at = (at + 1) & slot_mask_;
  }
}

std::uint32_t NameTable::intern(std::string_view spelling) {
  const NameWords w = name_words(spelling.data(), spelling.size());
  return intern_words(spelling.data(), spelling.size(), w.w0, w.w1);
}

}  // namespace zekra::program
