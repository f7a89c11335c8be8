// Linking: the program's outer names, external names, call sites, hidden names, ids, roots,
// from the uses each source kept as far as it could resolve them alone.
#include "program/linker.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "program/in_order.h"
#include "program/names.h"

namespace zekra::program {

namespace {

// An outer name of the program: the flat number of its procedure, and where it stands.
struct OuterName {
  int procedure;  // flat procedure number: the source's first number plus its index
  int source;     // the source it was read from
  int line;       // the line of the name
};

// A hash of a name that folding does not change: each byte is taken with its 0x20 bit
// cleared, so that both cases of a letter hash alike (as do a few other pairs of bytes, which
// costs no more than a compare). No copy of the name is folded for it.
std::uint32_t name_hash(std::string_view name) {
  constexpr std::uint64_t kCaseBits = 0x2020202020202020ull;
  const char* p = name.data();
  std::size_t n = name.size();
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (n * 0xFF51AFD7ED558CCDull);
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ (w & ~kCaseBits)) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 31;
    p += 8;
    n -= 8;
  }
  // The last bytes: read as whole words that may overlap bytes already taken (the length is
  // in the hash), never a byte outside the name.
  std::uint64_t w = 0;
  if (n > 0 && name.size() >= 8) {
    std::memcpy(&w, name.data() + name.size() - 8, 8);
    const unsigned drop = static_cast<unsigned>(8 - n) * 8;  // bytes taken before
    w = std::endian::native == std::endian::little ? w >> drop : w << drop;
  } else if (n >= 4) {
    std::uint32_t a;
    std::uint32_t b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    w = a | static_cast<std::uint64_t>(b) << 32;
  } else if (n > 0) {
    w = static_cast<unsigned char>(p[0]) | static_cast<std::uint64_t>(p[n / 2] & 0xFF) << 8 |
        static_cast<std::uint64_t>(p[n - 1] & 0xFF) << 16;
  }
  h = (h ^ (w & ~kCaseBits)) * 0xFF51AFD7ED558CCDull;
  return static_cast<std::uint32_t>(h >> 32);
}

// True when name, folded, is the folded key.
bool folds_to(std::string_view name, std::string_view key) {
  if (name.size() != key.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (fold_byte(name[i]) != key[i]) return false;
  return true;
}

// Names to values, two names the same key when they fold alike: open addressing over
// name_hash, looked up as the names are written.
template <typename V>
class FoldedMap {
 public:
  FoldedMap() : slots_(1024, Slot{0, 0}), filter_(kFilterPerSlot * 1024 / 64, 0) {}

  // Room for this many names without growing.
  void reserve(std::size_t count) {
    entries_.reserve(count);
    while (count * 2 > slots_.size()) grow();
  }
  // The value of the name (hash: its name_hash), or nullptr. Most names looked up are no
  // key: a bit of the filter tells most of them apart, the slots' hashes most others.
  const V* find(std::string_view name, std::uint32_t hash) const {
    const std::size_t bit = filter_bit(hash);
    if (((filter_[bit / 64] >> (bit % 64)) & 1) == 0) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask; slots_[at].entry != 0; at = (at + 1) & mask) {
      if (slots_[at].hash != hash) continue;
      const Entry& e = entries_[slots_[at].entry - 1];
      if (folds_to(name, e.key)) return &e.value;
    }
    return nullptr;
  }
  // The value of the name, added with this value when new; true when it was added.
  std::pair<const V*, bool> emplace(std::string_view name, std::uint32_t hash, const V& value) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    for (; slots_[at].entry != 0; at = (at + 1) & mask) {
      if (slots_[at].hash != hash) continue;
      const Entry& e = entries_[slots_[at].entry - 1];
      if (folds_to(name, e.key)) return {&e.value, false};
    }
    entries_.push_back({hash, fold(name), value});
    slots_[at] = {static_cast<std::uint32_t>(entries_.size()), hash};
    const std::size_t bit = filter_bit(hash);
    filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    if (entries_.size() * 2 > slots_.size()) grow();
    return {&entries_.back().value, true};
  }

 private:
  static constexpr std::size_t kFilterPerSlot = 4;  // filter bits per slot
  // One name: its hash, its folded bytes and its value.
  struct Entry {
    std::uint32_t hash;  // name_hash of the name
    std::string key;     // the folded name
    V value;             // what it maps to
  };
  // A place in the table.
  struct Slot {
    std::uint32_t entry;  // entry number + 1, 0 free
    std::uint32_t hash;   // the entry's hash
  };
  // The filter's bit for a hash: from its upper bits, the slot is from the lower ones.
  std::size_t filter_bit(std::uint32_t hash) const {
    return static_cast<std::size_t>((hash * 0x9E3779B1u) >> 7) & (filter_.size() * 64 - 1);
  }
  void grow() {
    std::vector<Slot> bigger(slots_.size() * 2, Slot{0, 0});
    filter_.assign(bigger.size() * kFilterPerSlot / 64, 0);
    const std::size_t mask = bigger.size() - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const std::uint32_t hash = entries_[i].hash;
      std::size_t at = hash & mask;
      while (bigger[at].entry != 0) at = (at + 1) & mask;
      bigger[at] = {static_cast<std::uint32_t>(i + 1), hash};
      const std::size_t bit = filter_bit(hash);
      filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    slots_.swap(bigger);
  }
  std::vector<Entry> entries_;         // in the order they were added
  std::vector<Slot> slots_;            // the open-addressing table
  std::vector<std::uint64_t> filter_;  // a bit per name's filter_bit, for the quick "no"
};

// A call site before node indexes are known.
struct PendingCall {
  std::uint32_t order;  // place among its source's uses
  int from;             // flat procedure number, or -1 for the implicit MAIN of its source
  int to;               // flat procedure number, or -(the source's external index + 1)
  int external_name;    // the name of its external callee in the source, or -1
  int source;           // the source it stands in
  int line;             // its line in that source
  CallKind kind;        // a CALL or a function reference
};

// Takes away hidden nodes and their call sites, and externals left without a call site. The
// externals that stay follow in the order of their first call site that stays, spelt as
// there (callee_spelling: per call site, its external callee's spelling).
void hide_names(Model& model, const std::vector<std::string>& hide,
                const std::vector<std::string>& callee_spelling,
                std::vector<Diagnostic>& diagnostics) {
  std::unordered_set<std::string> hidden_names;
  std::unordered_set<std::string_view> held;  // the names of the nodes, once each
  if (!hide.empty()) {
    held.reserve(model.nodes.size());
    for (const Node& n : model.nodes) held.insert(n.folded);
  }
  for (const std::string& h : hide) {
    if (h.empty()) continue;
    std::string folded = fold(h);
    if (!hidden_names.insert(folded).second) continue;
    if (held.count(folded) == 0)
      diagnostics.push_back({-1, 0, "--hide: no procedure or external name " + h});
  }
  if (hidden_names.empty()) return;
  const std::size_t count = model.nodes.size();
  std::vector<bool> gone(count, false);
  for (std::size_t i = 0; i < count; ++i) gone[i] = hidden_names.count(model.nodes[i].folded) > 0;
  std::vector<CallSite> calls;
  // Per node, its first call site that stays; none for a node that no call site reaches.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> first_call(count, kNone);
  for (std::size_t k = 0; k < model.calls.size(); ++k) {
    const CallSite& c = model.calls[k];
    const auto to = static_cast<std::size_t>(c.to);
    if (gone[static_cast<std::size_t>(c.from)] || gone[to]) continue;
    calls.push_back(c);
    if (first_call[to] == kNone) first_call[to] = k;
  }
  std::vector<std::size_t> externals;
  for (std::size_t i = 0; i < count; ++i) {
    if (model.nodes[i].kind != NodeKind::kExternal) continue;
    if (first_call[i] == kNone)
      gone[i] = true;
    else
      externals.push_back(i);
  }
  std::sort(externals.begin(), externals.end(),
            [&](std::size_t a, std::size_t b) { return first_call[a] < first_call[b]; });
  // New indexes: the procedures in their order, then the externals; a parent that goes is
  // replaced by its nearest enclosing one that stays (parents come before their children).
  std::vector<int> index(count, -1);
  std::vector<Node> nodes;
  for (std::size_t i = 0; i < count; ++i) {
    Node& n = model.nodes[i];
    if (n.kind == NodeKind::kExternal) continue;
    if (n.parent >= 0) {
      const auto parent = static_cast<std::size_t>(n.parent);
      n.parent = gone[parent] ? model.nodes[parent].parent : n.parent;
    }
    if (gone[i]) continue;
    index[i] = static_cast<int>(nodes.size());
    nodes.push_back(std::move(n));
  }
  for (const std::size_t i : externals) {
    Node& n = model.nodes[i];
    if (first_call[i] < callee_spelling.size() && !callee_spelling[first_call[i]].empty())
      n.name = callee_spelling[first_call[i]];
    index[i] = static_cast<int>(nodes.size());
    nodes.push_back(std::move(n));
  }
  for (Node& n : nodes)
    if (n.parent >= 0) n.parent = index[static_cast<std::size_t>(n.parent)];
  for (CallSite& c : calls) {
    c.from = index[static_cast<std::size_t>(c.from)];
    c.to = index[static_cast<std::size_t>(c.to)];
  }
  model.nodes = std::move(nodes);
  model.calls = std::move(calls);
}

// The roots: procedures no other procedure calls, then the first procedure that no root
// reaches, as long as there is one; in procedure order.
std::vector<int> find_roots(const Model& model) {
  const std::size_t count = model.nodes.size();
  std::vector<std::size_t> begin(count + 1, 0);
  std::vector<bool> called(count, false);
  for (const CallSite& c : model.calls) {
    ++begin[static_cast<std::size_t>(c.from) + 1];
    if (c.from != c.to) called[static_cast<std::size_t>(c.to)] = true;
  }
  for (std::size_t i = 0; i < count; ++i) begin[i + 1] += begin[i];
  std::vector<int> to(model.calls.size());
  {
    std::vector<std::size_t> fill(begin.begin(), begin.end() - 1);
    for (const CallSite& c : model.calls) to[fill[static_cast<std::size_t>(c.from)]++] = c.to;
  }
  std::vector<bool> reached(count, false);
  std::vector<int> work;
  std::vector<int> roots;
  auto reach = [&](int root) {
    reached[static_cast<std::size_t>(root)] = true;
    work.push_back(root);
    while (!work.empty()) {
      const auto n = static_cast<std::size_t>(work.back());
      work.pop_back();
      for (std::size_t k = begin[n]; k < begin[n + 1]; ++k) {
        const auto t = static_cast<std::size_t>(to[k]);
        if (!reached[t]) {
          reached[t] = true;
          work.push_back(to[k]);
        }
      }
    }
  };
  for (std::size_t i = 0; i < count; ++i)
    if (model.nodes[i].kind == NodeKind::kProcedure && !called[i]) {
      roots.push_back(static_cast<int>(i));
      reach(static_cast<int>(i));
    }
  bool added = false;
  for (std::size_t i = 0; i < count; ++i)
    if (model.nodes[i].kind == NodeKind::kProcedure && !reached[i]) {
      roots.push_back(static_cast<int>(i));
      reach(static_cast<int>(i));
      added = true;
    }
  if (added) std::sort(roots.begin(), roots.end());
  return roots;
}

// One external name a source calls.
struct LocalExternal {
  std::string name;    // as written at the source's first call site of it
  std::uint32_t hash;  // its name_hash
};

// What linking one source alone gives: its call sites and nodes, with indexes that the
// merge of all sources turns into the model's.
struct LinkedSource {
  // Its call sites in source order: from is a flat procedure number or -1 for the source's
  // implicit MAIN; to a flat procedure number, or -(index into externals + 1).
  std::vector<PendingCall> calls;
  std::vector<LocalExternal> externals;  // in the order of their first call site
  std::vector<int> external_index;       // per external: its index among the program's
  std::vector<Node> nodes;               // the implicit MAIN if any, then its procedures;
                                         // parents as indexes into this vector
  bool implicit_main = false;            // the source has call sites outside every procedure
};

// Links one source against the program's outer names, and lets go of what was read from it.
// Reads nothing but program and its own source: sources may be linked side by side.
void link_source(const FoldedMap<OuterName>& program, const std::vector<int>& base, std::size_t s,
                 ParsedSource& src, LinkedSource& result) {
  // Built here and moved to result at the end: the results of sources linked side by side
  // lie next to each other, and writing to them all along would make their threads fight
  // over the same cache lines.
  LinkedSource out;
  std::vector<PendingCall>& pending = out.calls;
  // Per name of the source: its flat procedure in the program, -1 for none, INT_MIN unknown.
  std::vector<int> outer(src.names.size(), INT_MIN);
  auto program_name = [&](std::uint32_t n) {
    if (outer[n] == INT_MIN) {
      const std::string_view name = src.names[n];
      const OuterName* found = program.find(name, name_hash(name));
      outer[n] = found == nullptr ? -1 : found->procedure;
    }
    return outer[n];
  };
  // Most call sites are uses of the stream; function references of outer names add a few.
  pending.reserve(src.use_count);
  UseReader reader(src);
  UseRecord u;
  while (reader.next(u)) {
    const bool named = u.target != UseTarget::kLocal;
    if (named && u.value >= src.names.size()) continue;
    if (!named && u.value >= src.procedures.size()) continue;
    int to = 0;
    int external = -1;
    switch (u.target) {
      case UseTarget::kLocal:
        to = base[s] + static_cast<int>(u.value);
        break;
      case UseTarget::kProgramOrExternal:
        to = program_name(u.value);
        if (to < 0) external = static_cast<int>(u.value);
        break;
      case UseTarget::kProgramOnly:
        to = program_name(u.value);
        if (to < 0) continue;
        break;
      case UseTarget::kExternal:
        external = static_cast<int>(u.value);
        break;
    }
    const int from = u.caller >= 0 && static_cast<std::size_t>(u.caller) < src.procedures.size()
                         ? base[s] + u.caller
                         : -1;
    if (from < 0) out.implicit_main = true;
    pending.push_back({u.order, from, to, external, static_cast<int>(s), u.line,
                       u.function ? CallKind::kFunction : CallKind::kCall});
  }
  // Function references of names the source does not declare: only the names that
  // are outer names of the program are read.
  for (std::uint32_t n = 0; n < src.name_uses.size() && n < src.names.size(); ++n) {
    if (src.name_uses[n].empty()) continue;
    const int to = program_name(n);
    if (to < 0) continue;
    NameUseReader uses(src.name_uses[n]);
    while (uses.next(u)) {
      u.caller = caller_of(src, u.order);
      const int from = u.caller >= 0 && static_cast<std::size_t>(u.caller) < src.procedures.size()
                           ? base[s] + u.caller
                           : -1;
      if (from < 0) out.implicit_main = true;
      pending.push_back({u.order, from, to, -1, static_cast<int>(s), u.line, CallKind::kFunction});
    }
  }
  // The stream goes block by block: the call sites of the source in source order.
  const auto by_order = [](const PendingCall& a, const PendingCall& b) {
    return a.order < b.order;
  };
  if (!std::is_sorted(pending.begin(), pending.end(), by_order))
    std::sort(pending.begin(), pending.end(), by_order);
  // External names are numbered in the order of their first call site.
  std::vector<int> external_of(src.names.size(), -1);
  for (PendingCall& c : pending) {
    if (c.external_name < 0) continue;
    int& local = external_of[static_cast<std::size_t>(c.external_name)];
    if (local < 0) {
      local = static_cast<int>(out.externals.size());
      const std::string_view name = src.names[static_cast<std::size_t>(c.external_name)];
      out.externals.push_back({std::string(name), name_hash(name)});
    }
    c.to = -(local + 1);
  }

  // Nodes: its implicit MAIN, then its procedures.
  const int first = out.implicit_main ? 1 : 0;
  out.nodes.reserve(src.procedures.size() + static_cast<std::size_t>(first));
  if (out.implicit_main) {
    Node n;
    n.name = "MAIN";
    n.folded = "MAIN";
    n.source = static_cast<int>(s);
    n.line = 1;
    n.implicit = true;
    out.nodes.push_back(std::move(n));
  }
  for (std::size_t p = 0; p < src.procedures.size(); ++p) {
    ParsedProcedure& proc = src.procedures[p];
    Node n;
    n.folded = fold(proc.name);
    n.name = std::move(proc.name);
    n.source = static_cast<int>(s);
    n.line = proc.line;
    n.parent =
        proc.parent >= 0 && static_cast<std::size_t>(proc.parent) < p ? first + proc.parent : -1;
    n.entries = std::move(proc.entries);
    n.main = proc.main;
    out.nodes.push_back(std::move(n));
  }
  // Moved out, so that every buffer of it is freed here and not left to the caller.
  const ParsedSource gone = std::move(src);
  result = std::move(out);
}

}  // namespace

Model link_program(std::vector<Source> sources, std::vector<ParsedSource> parsed,
                   const std::vector<std::string>& hide, std::vector<Diagnostic>& diagnostics,
                   const ForEachIndex& for_each) {
  Model model;
  sources.resize(parsed.size());
  for (std::size_t s = 0; s < parsed.size(); ++s) sources[s].margins = parsed[s].margins;
  model.sources = std::move(sources);

  // Flat procedure numbers: each source's procedures after those of the sources before it.
  std::vector<int> base(parsed.size() + 1, 0);
  for (std::size_t s = 0; s < parsed.size(); ++s)
    base[s + 1] = base[s] + static_cast<int>(parsed[s].procedures.size());

  // The program's names: the outer procedures of every source with their entry names.
  FoldedMap<OuterName> program;
  {
    std::size_t outer_names = 0;
    for (const ParsedSource& src : parsed)
      for (const ParsedProcedure& proc : src.procedures)
        if (proc.parent < 0) outer_names += 1 + proc.entries.size();
    program.reserve(outer_names);
  }
  for (std::size_t s = 0; s < parsed.size(); ++s) {
    const std::vector<ParsedProcedure>& procs = parsed[s].procedures;
    for (std::size_t p = 0; p < procs.size(); ++p) {
      if (procs[p].parent >= 0) continue;
      const int flat = base[s] + static_cast<int>(p);
      auto define = [&](const std::string& name, int line) {
        const auto [first, added] =
            program.emplace(name, name_hash(name), OuterName{flat, static_cast<int>(s), line});
        if (added || first->source == static_cast<int>(s)) return;
        diagnostics.push_back({static_cast<int>(s), line,
                               name + " is also defined at " +
                                   model.sources[static_cast<std::size_t>(first->source)].path +
                                   ":" + std::to_string(first->line) + "; that one counts"});
      };
      define(procs[p].name, procs[p].line);
      for (std::size_t e = 0; e < procs[p].entries.size(); ++e)
        define(procs[p].entries[e],
               e < procs[p].entry_lines.size() ? procs[p].entry_lines[e] : procs[p].line);
    }
  }

  // Each source's call sites and nodes, the sources linked side by side where they may be.
  // The external names are numbered in the order of their first call site, over the sources
  // in order: whichever task finds the next source in order linked numbers its names (and
  // those of the linked sources after it) while the others go on linking.
  std::vector<LinkedSource> linked(parsed.size());
  FoldedMap<int> external_index;
  std::vector<LocalExternal*> externals;
  const auto number = [&](LinkedSource& l) {
    l.external_index.reserve(l.externals.size());
    for (LocalExternal& e : l.externals) {
      const auto [index, added] =
          external_index.emplace(e.name, e.hash, static_cast<int>(externals.size()));
      if (added) externals.push_back(&e);
      l.external_index.push_back(*index);
    }
  };
  InOrder numbered(parsed.size());
  const auto link_one = [&](std::size_t s) {
    link_source(program, base, s, parsed[s], linked[s]);
    numbered.done(s, [&](std::size_t at) { number(linked[at]); });
  };
  if (for_each) {
    for_each(parsed.size(), link_one);
  } else {
    for (std::size_t s = 0; s < parsed.size(); ++s) link_one(s);
  }
  parsed.clear();

  // Node indexes: per source its implicit MAIN, then its procedures; then the external names.
  std::vector<int> node_of(static_cast<std::size_t>(base[linked.size()]), -1);
  std::vector<int> node_base(linked.size() + 1, 0);
  for (std::size_t s = 0; s < linked.size(); ++s) {
    node_base[s + 1] = node_base[s] + static_cast<int>(linked[s].nodes.size());
    const int first = node_base[s] + (linked[s].implicit_main ? 1 : 0);
    for (int p = base[s]; p < base[s + 1]; ++p)
      node_of[static_cast<std::size_t>(p)] = first + (p - base[s]);
  }
  // The model's nodes and call sites: each source's at its place, filled side by side.
  const int first_external = node_base[linked.size()];
  model.nodes.resize(static_cast<std::size_t>(first_external) + externals.size());
  // With names to hide, each call site of an external keeps its spelling until the hidden
  // ones are gone: the externals' order and spelling follow the call sites that stay.
  const bool hiding = !hide.empty();
  std::vector<std::string> callee_spelling;
  for (std::size_t e = 0; e < externals.size(); ++e) {
    Node& n = model.nodes[static_cast<std::size_t>(first_external) + e];
    n.kind = NodeKind::kExternal;
    n.name = hiding ? externals[e]->name : std::move(externals[e]->name);
    n.folded = fold(n.name);
  }
  std::vector<std::size_t> call_base(linked.size() + 1, 0);
  for (std::size_t s = 0; s < linked.size(); ++s)
    call_base[s + 1] = call_base[s] + linked[s].calls.size();
  model.calls.resize(call_base[linked.size()]);
  if (hiding) callee_spelling.resize(model.calls.size());
  const auto place = [&](std::size_t s) {
    LinkedSource& l = linked[s];
    Node* node = model.nodes.data() + node_base[s];
    for (Node& n : l.nodes) {
      if (n.parent >= 0) n.parent += node_base[s];
      *node++ = std::move(n);
    }
    const int implicit_node = l.implicit_main ? node_base[s] : -1;
    CallSite* call = model.calls.data() + call_base[s];
    for (const PendingCall& c : l.calls) {
      const int from = c.from >= 0 ? node_of[static_cast<std::size_t>(c.from)] : implicit_node;
      const auto local = static_cast<std::size_t>(-c.to - 1);
      const int to = c.to >= 0 ? node_of[static_cast<std::size_t>(c.to)]
                               : first_external + l.external_index[local];
      if (hiding && c.to < 0)
        callee_spelling[static_cast<std::size_t>(call - model.calls.data())] =
            l.externals[local].name;
      *call++ = {from, to, c.source, c.line, c.kind};
    }
    const LinkedSource gone = std::move(l);
  };
  if (for_each) {
    for_each(linked.size(), place);
  } else {
    for (std::size_t s = 0; s < linked.size(); ++s) place(s);
  }
  externals.clear();
  linked.clear();

  hide_names(model, hide, callee_spelling, diagnostics);
  model.roots = find_roots(model);
  return model;
}

}  // namespace zekra::program
