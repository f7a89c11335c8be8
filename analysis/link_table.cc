// The link table's clearing, insertion with hide list and repeat counting, and its lookups.
// The index gives the same slot a walk from slot 1 gives, at a constant cost per lookup.
#include "analysis/link_table.h"

#include <cstring>

namespace zekra {
namespace {

// "内部テーブルオーバー" (internal table over)
constexpr std::string_view kOverflowMessage =
    "\x93\xE0\x95\x94\x83\x65\x81\x5B\x83\x75\x83\x8B\x83\x49\x81\x5B\x83\x6F\x81\x5B";

std::uint64_t load64(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::uint32_t hash_name(const NameField& a, std::uint64_t seed) {
  std::uint64_t h = seed;
  for (std::size_t i = 0; i < kNameWidth; i += 8) {
    h = (h ^ load64(a.b + i)) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  return static_cast<std::uint32_t>(h >> 20);
}

std::uint32_t hash_pair(const NameField& p, const NameField& c) {
  return hash_name(p, 0) ^ hash_name(c, 0x51ED270B2FEA8C65ull) * 2654435761u;
}

constexpr std::uint32_t kMask = kIndexBuckets - 1;

// The probe of one open-addressing index from hash h on: the bucket that holds the first slot
// that matches, or the free bucket that ends the probe when none does.
template <typename Match>
std::uint32_t probe(const LinkTbl& t, const std::uint16_t (&bucket)[kIndexBuckets], std::uint32_t h,
                    Match match) {
  for (h &= kMask; bucket[h] != 0 && !match(t.slot[bucket[h]]); h = (h + 1) & kMask) {
  }
  return h;
}

std::uint32_t probe_proc(const LinkTbl& t, const NameField& name) {
  return probe(t, t.index.proc, hash_name(name, 0),
               [&name](const LinkSlot& s) { return s.link_proc == name; });
}

std::uint32_t probe_callee(const LinkTbl& t, const NameField& name) {
  return probe(t, t.index.callee, hash_name(name, 0),
               [&name](const LinkSlot& s) { return s.link_callee == name; });
}

// Enters slot n under its procedure and its callee, where no earlier slot has that name.
void index_names(LinkTbl& t, std::uint16_t n) {
  const LinkSlot& slot = t.slot[n];
  std::uint16_t& proc = t.index.proc[probe_proc(t, slot.link_proc)];
  if (proc == 0) proc = n;
  if (slot.link_callee.blank()) return;
  std::uint16_t& callee = t.index.callee[probe_callee(t, slot.link_callee)];
  if (callee == 0) callee = n;
}

}  // namespace

NameField main_name() {
  NameField f;
  f.set("MAIN");
  return f;
}

bool is_hidden(const HideTbl& hide, const NameField& name) {
  for (const auto& e : hide.entry) {
    if (std::memcmp(e.b, name.b, kNameWidth) != 0) continue;
    bool rest_blank = true;
    for (std::size_t i = kNameWidth; i < kHideEntryWidth; ++i) rest_blank &= e.b[i] == ' ';
    if (rest_blank) return true;
  }
  return false;
}

void clear_link_tbl(LinkTbl& t) {
  // Only slots written since the last clear can differ from the free state.
  const int last = (!t.ready || t.dirty > kLinkSlots + 1) ? kLinkSlots + 1 : t.dirty;
  for (int n = 0; n <= last; ++n) {
    LinkSlot& s = t.slot[n];
    s.link_role = ' ';
    s.link_proc.fill();
    s.link_callee.fill();
    s.link_line.fill('0');
    s.link_count.fill('0');
  }
  t.link_used.fill('0');
  std::memset(&t.index, 0, sizeof t.index);
  t.dirty = 0;
  t.ready = true;
}

void add_link(LinkTbl& t, const HideTbl& hide, const NameField& proc_in, const NameField& callee,
              std::uint64_t line, char& src_end_sw, ByteSink& console) {
  const NameField proc = proc_in.blank() ? main_name() : proc_in;
  if (is_hidden(hide, proc)) return;
  if (!callee.blank() && is_hidden(hide, callee)) return;

  // An existing pair only raises its count, which stops at "99".
  std::uint16_t& pair = t.index.pair[probe(t, t.index.pair, hash_pair(proc, callee),
                                           [&proc, &callee](const LinkSlot& s) {
                                             return s.link_proc == proc && s.link_callee == callee;
                                           })];
  if (pair != 0) {
    LinkSlot& slot = t.slot[pair];
    const std::uint32_t c = digits_value(slot.link_count);
    if (c < 99) set_digits(slot.link_count, c + 1);
    return;
  }

  const int used = link_used_value(t);
  if (used >= kLinkRecords) {
    if (src_end_sw != '1') show_line(console, kOverflowMessage);
    src_end_sw = '1';
    return;
  }

  const auto n = static_cast<std::uint16_t>(used + 1);
  LinkSlot& slot = t.slot[n];
  slot.link_proc = proc;
  slot.link_callee = callee;
  set_digits(slot.link_line, line);
  set_digits(t.link_used, n);
  if (n > t.dirty) t.dirty = n;
  pair = n;
  t.index.decl_ready = false;
  index_names(t, n);
}

void add_end_marker(LinkTbl& t) {
  const auto n = static_cast<std::uint16_t>(link_used_value(t) + 1);
  LinkSlot& slot = t.slot[n];
  slot.link_proc.fill('\xFF');
  slot.link_callee.fill('\xFF');
  set_digits(t.link_used, n);
  if (n > t.dirty) t.dirty = n;

  // The marker can shadow nothing: a name of 32 0xFF bytes declared earlier keeps its
  // earlier slot, and an undeclared one is found at the marker, as a walk would find it.
  index_names(t, n);

  // The table is complete: every declaration search that the tree makes is answered now.
  for (int s = 1; s <= n; ++s)
    t.index.decl[s] = static_cast<std::uint16_t>(find_declaration(t, t.slot[s].link_callee));
  t.index.decl_ready = true;
}

int find_declaration(const LinkTbl& t, const NameField& name) {
  return t.index.proc[probe_proc(t, name)];
}

int find_callee_declaration(const LinkTbl& t, int s) {
  // A slot past the marker is free: its blank callee has no declaration, and decl holds 0.
  return t.index.decl_ready ? t.index.decl[s] : find_declaration(t, t.slot[s].link_callee);
}

bool is_called(const LinkTbl& t, const NameField& name) {
  return t.index.callee[probe_callee(t, name)] != 0;
}

}  // namespace zekra
