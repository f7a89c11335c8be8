// Blocks and groups, declarations and the source's own part of name lookup: a stack of open
// blocks while reading, references kept per name, then one sweep over the blocks in the
// order they opened for the uses that a declaration of the source may cover.
#include "program/blocks.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

namespace zekra::program {

namespace {

constexpr std::string_view kMainName = "MAIN";

bool is_op(std::span<const Token> t, std::size_t i, char c) {
  return i < t.size() && t[i].kind == TokenKind::kOperator && t[i].op == c;
}

}  // namespace

void SourceBuilder::declare(int block, std::uint32_t spelling, DeclKind kind, int procedure) {
  Block& b = blocks_[static_cast<std::size_t>(block)];
  const int index = static_cast<int>(decls_.size());
  decls_.push_back({names_.folded_of(spelling), kind, procedure, -1});
  if (b.last_decl >= 0)
    decls_[static_cast<std::size_t>(b.last_decl)].next = index;
  else
    b.first_decl = index;
  b.last_decl = index;
}

void SourceBuilder::add_use(int block, const Use& use) {
  Block& b = blocks_[static_cast<std::size_t>(block)];
  const int index = static_cast<int>(block_uses_.size());
  block_uses_.push_back(use);
  if (b.last_use >= 0)
    block_uses_[static_cast<std::size_t>(b.last_use)].next = index;
  else
    b.first_use = index;
  b.last_use = index;
}

// What finish keeps from one source to the next on its thread, emptied: room for the bytes
// being written and the tables of one pass.
struct SourceBuilder::Scratch {
  std::vector<char> bytes;        // the name uses or names written so far, then room
  std::vector<std::size_t> ends;  // where each name's uses end in bytes
  NameUseBatch batch;             // the uses being encoded
  std::string uses;               // the use stream being written
  std::vector<Site> sites;        // where names are declared
  // Tables whose entries are -1 (none) between sources.
  std::vector<int> first_site;  // per folded name: its first site
  std::vector<int> last_site;   // per folded name: its last site so far
  std::vector<int> outer;       // per folded name: the outer procedure of that name
  std::vector<DeclRef> top;     // per folded name: its innermost declaration
  std::vector<int> name_index;  // per spelling: its number among the names
  std::vector<int> inside_end;  // per block: the first block after those it holds
  std::vector<int> around;      // the sites of one name around a block, innermost last
  // Per block: the block runs of it and the blocks it holds, first and past the last.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> inside_runs;
  std::vector<Undo> undo;                          // what top held before, innermost block last
  std::vector<std::pair<int, std::size_t>> chain;  // the blocks around, with their first undo
  std::vector<std::uint32_t> spelling_of_name;     // the names, numbered as they come
  // A source's finish is under way, or stopped part-way when memory ran out: the tables may
  // hold its entries, and the next source starts on new ones.
  bool in_use = false;

  // Lets go of memory that one large source took.
  void trim();
};

namespace {

// The most bytes of scratch kept: the memory of one large source is not held while the
// others are read.
constexpr std::size_t kKeptBytes = std::size_t{1} << 20;

// A name's references up to this many, all in its first chunk, are written one by one.
constexpr std::uint32_t kFewReferences = 8;

// Copies n bytes (w <= n <= 2w) from p to to as its first and its last w bytes, which may
// overlap.
template <std::size_t w>
inline void copy_ends(char* to, const char* p, std::size_t n) {
  char head[w];
  char tail[w];
  std::memcpy(head, p, w);
  std::memcpy(tail, p + n - w, w);
  std::memcpy(to, head, w);
  std::memcpy(to + n - w, tail, w);
}

// Copies n bytes from p to to; names are short, most copied with two moves of fixed size
// and no call.
inline void copy_short(char* to, const char* p, std::size_t n) {
  if (n >= 8 && n <= 16) {
    copy_ends<8>(to, p, n);
  } else if (n >= 4 && n < 8) {
    copy_ends<4>(to, p, n);
  } else if (n > 0 && n < 4) {
    to[0] = p[0];
    to[n / 2] = p[n / 2];
    to[n - 1] = p[n - 1];
  } else if (n > 16) {
    std::memcpy(to, p, n);
  }
}

template <class T>
void trim(std::vector<T>& v) {
  if (v.capacity() * sizeof(T) > kKeptBytes) std::vector<T>().swap(v);
}

}  // namespace

void SourceBuilder::Scratch::trim() {
  program::trim(bytes);
  program::trim(ends);
  if (uses.capacity() > kKeptBytes) std::string().swap(uses);
  program::trim(sites);
  program::trim(first_site);
  program::trim(last_site);
  program::trim(outer);
  program::trim(top);
  program::trim(name_index);
  program::trim(inside_end);
  program::trim(around);
  program::trim(inside_runs);
  program::trim(undo);
  program::trim(chain);
  program::trim(spelling_of_name);
}

namespace {

SourceBuilder::Scratch& scratch() {
  thread_local SourceBuilder::Scratch kept;
  return kept;
}

// The chains hold references as the batch takes them: order, then line, 4 bytes each.
static_assert(sizeof(ReferenceChains::Reference) == 8 &&
              offsetof(ReferenceChains::Reference, order) == 0 &&
              offsetof(ReferenceChains::Reference, line) == 4 &&
              std::is_trivially_copyable_v<ReferenceChains::Reference>);

}  // namespace

void SourceBuilder::write_names(const std::vector<std::uint32_t>& spellings,
                                PackedStrings& out) const {
  Scratch& sc = scratch();
  std::size_t bytes = 0;
  for (const std::uint32_t s : spellings) bytes += names_.spelling(s).size();
  if (sc.bytes.size() < bytes) sc.bytes.resize(bytes);
  sc.ends.clear();
  std::size_t used = 0;
  for (const std::uint32_t s : spellings) {
    const std::string_view name = names_.spelling(s);
    copy_short(sc.bytes.data() + used, name.data(), name.size());
    used += name.size();
    sc.ends.push_back(used);
  }
  out.assign(std::string_view(sc.bytes.data(), used), sc.ends);
}

void SourceBuilder::write_name_uses(const std::vector<std::uint32_t>& spellings,
                                    PackedStrings& out) const {
  SourceBuilder::Scratch& sc = scratch();
  NameUseBatch& batch = sc.batch;
  std::size_t used = 0;
  // Writes the first n uses of the batch.
  auto put = [&](std::size_t n) {
    if (sc.bytes.size() - used < NameUseBatch::kMaxBytes)
      sc.bytes.resize(std::max(2 * sc.bytes.size(), used + NameUseBatch::kMaxBytes));
    used = static_cast<std::size_t>(batch.put(sc.bytes.data() + used, n) - sc.bytes.data());
  };
  sc.ends.clear();
  for (const std::uint32_t s : spellings) {
    const ReferenceChains::Chain& r = references_[s];
    const std::uint32_t in_tail = r.tail == nullptr ? 0 : r.held(r.tail);
    if (r.head == r.tail && in_tail <= kFewReferences) {
      if (sc.bytes.size() - used < kFewReferences * NameUseWriter::kMaxBytes + 2)
        sc.bytes.resize(std::max(2 * sc.bytes.size(), used + NameUseBatch::kMaxBytes));
      char* const from = sc.bytes.data() + used;
      const ReferenceChains::Reference* const held =
          r.head == nullptr ? nullptr : r.head->references();
      used += static_cast<std::size_t>(NameUseBatch::put_each(from, held, in_tail) - from);
      sc.ends.push_back(used);
      continue;
    }
    batch.restart();
    std::size_t filled = 0;
    for (const ReferenceChains::Chunk* c = r.head; c != nullptr; c = c->next) {
      const ReferenceChains::Reference* held = c->references();
      for (std::size_t n = r.held(c); n > 0;) {
        const std::size_t take = std::min(n, NameUseBatch::kBatch - filled);
        std::memcpy(batch.pairs() + 2 * filled, held, take * sizeof(*held));
        held += take;
        n -= take;
        filled += take;
        if (filled == NameUseBatch::kBatch) {
          put(filled);
          filled = 0;
        }
      }
    }
    put(filled);
    sc.ends.push_back(used);
  }
  out.assign(std::string_view(sc.bytes.data(), used), sc.ends);
}

std::vector<SourceBuilder::BlockRun>::const_iterator SourceBuilder::run_of(
    std::vector<BlockRun>::const_iterator from, std::uint32_t order) const {
  // The references of one name come in source order: the run is found from the last.
  if (from + 1 == block_runs_.end() || order < (from + 1)->from_order) return from;
  return std::upper_bound(from + 1, block_runs_.end(), order,
                          [](std::uint32_t x, const BlockRun& b) { return x < b.from_order; }) -
         1;
}

void SourceBuilder::take_covered_references(Scratch& sc) {
  const std::size_t folded_count = names_.folded_count();
  // Where each name is declared: per folded name its sites, the blocks in the order they
  // open, each with the kind that counts there (procedure over entry over variable).
  std::vector<Site>& sites = sc.sites;
  sites.clear();
  if (sc.first_site.size() < folded_count) {
    sc.first_site.resize(folded_count, -1);
    sc.last_site.resize(folded_count, -1);
  }
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    for (int k = blocks_[b].first_decl; k >= 0; k = decls_[static_cast<std::size_t>(k)].next) {
      const Decl& d = decls_[static_cast<std::size_t>(k)];
      int& last = sc.last_site[d.folded];
      if (last >= 0 && sites[static_cast<std::size_t>(last)].block == static_cast<int>(b)) {
        Site& site = sites[static_cast<std::size_t>(last)];
        if (d.kind > site.kind) site.kind = d.kind;
        continue;
      }
      const int index = static_cast<int>(sites.size());
      sites.push_back({static_cast<int>(b), -1, d.kind});
      if (last >= 0)
        sites[static_cast<std::size_t>(last)].next = index;
      else
        sc.first_site[d.folded] = index;
      last = index;
    }
  }
  // A block holds the blocks that open after it up to its end here: they open while it is
  // open.
  std::vector<int>& inside_end = sc.inside_end;
  inside_end.resize(blocks_.size());
  for (std::size_t b = 0; b < blocks_.size(); ++b) inside_end[b] = static_cast<int>(b + 1);
  for (std::size_t b = blocks_.size(); b-- > 1;) {
    int& end = inside_end[static_cast<std::size_t>(blocks_[b].parent)];
    end = std::max(end, inside_end[b]);
  }
  // The uses made inside a block, it and the blocks it holds, are those of one stretch of
  // block runs: the blocks open while it is open are the ones it holds.
  std::vector<std::pair<std::uint32_t, std::uint32_t>>& inside_runs = sc.inside_runs;
  const auto no_runs = std::pair{~std::uint32_t{0}, std::uint32_t{0}};
  inside_runs.assign(blocks_.size(), no_runs);
  for (std::size_t k = 0; k < block_runs_.size(); ++k) {
    auto& runs = inside_runs[static_cast<std::size_t>(block_runs_[k].block)];
    runs.first = std::min(runs.first, static_cast<std::uint32_t>(k));
    runs.second = static_cast<std::uint32_t>(k + 1);
  }
  for (std::size_t b = blocks_.size(); b-- > 1;) {
    auto& outer = inside_runs[static_cast<std::size_t>(blocks_[b].parent)];
    outer.first = std::min(outer.first, inside_runs[b].first);
    outer.second = std::max(outer.second, inside_runs[b].second);
  }
  // The orders of the uses inside block b as run_of finds their blocks, from and past the
  // last; an order before the first run counts as in it.
  auto inside_orders = [&](int b) {
    const auto runs = inside_runs[static_cast<std::size_t>(b)];
    if (runs.first >= runs.second) return std::pair<std::uint64_t, std::uint64_t>{0, 0};
    const std::uint64_t from = runs.first == 0 ? 0 : block_runs_[runs.first].from_order;
    const std::uint64_t to = runs.second == block_runs_.size()
                                 ? std::uint64_t{1} << 32
                                 : block_runs_[runs.second].from_order;
    return std::pair{from, to};
  };
  // The innermost site of a name around block b, or null, for the blocks of one name's
  // references in source order. Each site is looked at once for all of them: of the sites
  // that open up to b, those around b are kept, innermost last; any other has closed before
  // the reference, and so stays closed for every later one. The stack holds the sites kept.
  std::vector<int>& around = sc.around;
  int unseen = -1;  // the name's first site not yet looked at
  auto encloses = [&](int site, int b) {
    const int at = sites[static_cast<std::size_t>(site)].block;
    return at <= b && b < inside_end[static_cast<std::size_t>(at)];
  };
  auto visible = [&](int b) -> const Site* {
    while (!around.empty() && !encloses(around.back(), b)) around.pop_back();
    for (; unseen >= 0 && sites[static_cast<std::size_t>(unseen)].block <= b;
         unseen = sites[static_cast<std::size_t>(unseen)].next) {
      if (encloses(unseen, b)) around.push_back(unseen);
    }
    return around.empty() ? nullptr : &sites[static_cast<std::size_t>(around.back())];
  };

  // Per chain of a declared name: the references that no declaration covers stay, moved up
  // over those that go (write is never past read); the chain ends after the last that stays.
  // Chains past the last spelling (room made ahead) are empty.
  for (std::size_t s = 0, n = names_.spelling_count(); s < n; ++s) {
    ReferenceChains::Chain& r = references_[s];
    if (r.head == nullptr) continue;
    const int first = sc.first_site[names_.folded_of(static_cast<std::uint32_t>(s))];
    if (first < 0) continue;
    const Site& only = sites[static_cast<std::size_t>(first)];
    // A variable declared in one block only: the references made inside that block are
    // none, and they are one stretch of the chain, which is in source order; those that
    // stay are told by their order alone.
    const bool one_variable =
        only.next < 0 && only.kind == DeclKind::kVariable && !block_runs_.empty();
    std::pair<std::uint64_t, std::uint64_t> covered{0, 0};  // its orders, from and past
    if (one_variable) {
      covered = inside_orders(only.block);
      const std::uint64_t first_order = r.head->references()[0].order;
      const std::uint64_t last_order = r.free[-1].order;
      if (covered.first <= first_order && last_order < covered.second) {
        r = ReferenceChains::Chain{};
        continue;
      }
      if (last_order < covered.first || covered.second <= first_order) continue;
    }
    around.clear();
    unseen = first;
    ReferenceChains::Chunk* write = r.head;
    ReferenceChains::Reference* to = write->references();  // where the next that stays goes
    ReferenceChains::Reference* to_end = to + write->room;
    // The run of the last reference, and the order at which the next run begins.
    auto run = block_runs_.cbegin();
    std::uint64_t next_from = 0;
    int looked_up = -1;    // the block that site is for
    bool stays = false;    // a reference in that block stays in the chain
    bool to_walk = false;  // one goes to the block's uses instead
    for (const ReferenceChains::Chunk* c = r.head; c != nullptr; c = c->next) {
      const ReferenceChains::Reference* held = c->references();
      for (const ReferenceChains::Reference* const end = held + r.held(c); held != end; ++held) {
        const ReferenceChains::Reference ref = *held;
        if (one_variable) {
          stays = ref.order < covered.first || ref.order >= covered.second;
        } else if (ref.order >= next_from) [[unlikely]] {
          run = run_of(run, ref.order);
          next_from =
              run + 1 == block_runs_.cend() ? std::uint64_t{1} << 32 : (run + 1)->from_order;
          if (run->block != looked_up) {
            looked_up = run->block;
            const Site* const site = visible(looked_up);
            stays = site == nullptr;
            // A variable's reference is none; one of a procedure or entry is looked up in
            // the walk over the blocks, among the block's other uses.
            to_walk = site != nullptr && site->kind != DeclKind::kVariable;
          }
        }
        if (stays) {
          if (to == to_end) {
            write = write->next;
            to = write->references();
            to_end = to + write->room;
          }
          *to++ = ref;
        } else if (to_walk) {
          add_use(looked_up, {static_cast<std::uint32_t>(s), ref.order, ref.line, false, -1});
        }
      }
    }
    if (to == r.head->references()) {
      r = ReferenceChains::Chain{};
      continue;
    }
    const std::uint32_t written = static_cast<std::uint32_t>(to - write->references());
    write->next = nullptr;
    r.tail = write;
    r.free = write->references() + written;
    r.end = write->references() + write->room;
  }
  for (const Decl& d : decls_) {
    sc.first_site[d.folded] = -1;
    sc.last_site[d.folded] = -1;
  }
}

void SourceBuilder::open(std::span<const Token> tokens, int block, int procedure) {
  const std::size_t from = labels_.size();
  const std::size_t depth = open_.size();
  for (std::uint32_t l : st_.labels) {
    const std::uint32_t folded = names_.folded_of(tokens[l].id);
    if (folded >= label_top_.size()) label_top_.resize(names_.folded_count(), -1);
    labels_.push_back({folded, label_top_[folded], depth});
    label_top_[folded] = static_cast<int>(labels_.size() - 1);
  }
  open_.push_back({block, procedure, from});
  in_force_ = {block, procedure};
  uses_.runs_current = false;
}

void SourceBuilder::close_top() {
  const std::size_t from = open_.back().labels_from;
  while (labels_.size() > from) {
    label_top_[labels_.back().folded] = labels_.back().below;
    labels_.pop_back();
  }
  open_.pop_back();
  in_force_ = open_.empty() ? InForce{0, -1} : InForce{open_.back().block, open_.back().procedure};
  uses_.runs_current = false;
}

void SourceBuilder::end(std::span<const Token> tokens) {
  const int line = tokens[st_.keyword].line;
  if (open_.empty()) {
    diagnostics_.push_back({-1, line, "END closes nothing"});
    return;
  }
  if (st_.end_name >= 0) {
    const Token& name = tokens[static_cast<std::size_t>(st_.end_name)];
    const std::uint32_t folded = names_.folded_of(name.id);
    const int record = folded < label_top_.size() ? label_top_[folded] : -1;
    if (record >= 0) {
      const std::size_t depth = labels_[static_cast<std::size_t>(record)].depth;
      while (open_.size() > depth) close_top();
      return;
    }
    diagnostics_.push_back(
        {-1, line, "END names no open block: " + std::string(names_.spelling(name.id))});
  }
  close_top();
}

void SourceBuilder::uses_made(std::uint32_t first_use, bool call, std::uint32_t callee,
                              std::uint32_t order, int line) {
  if (uses_.next_use == first_use) return;
  const int block = in_force_.block;
  // Most statements go on the runs of the one before.
  if (block != runs_.block || in_force_.procedure != runs_.procedure) [[unlikely]]
    new_runs(first_use, block, in_force_.procedure);
  uses_.runs_current = true;
  if (call) add_use(block, {callee, order, line, true, -1});
}

void SourceBuilder::new_runs(std::uint32_t first_use, int block, int procedure) {
  if (out_callers_.empty() || out_callers_.back().caller != procedure)
    out_callers_.push_back({first_use, procedure});
  if (block_runs_.empty() || block_runs_.back().block != block)
    block_runs_.push_back({first_use, block});
  runs_ = {block, procedure};
}

void SourceBuilder::streamed(const StreamedStatement& s) {
  uses_made(s.first_use, s.call, s.callee, s.call_order, s.call_line);
}

void SourceBuilder::statement(std::span<Token> tokens) {
  if (in_preprocessor_procedure_) {
    if (is_op(tokens, 0, '%') && tokens.size() > 1 && tokens[1].kind == TokenKind::kName &&
        names_.folded_of(tokens[1].id) == kwEnd) {
      in_preprocessor_procedure_ = false;
      uses_.open = true;
    }
    return;
  }
  // A reference is kept as if its name were declared nowhere; finish looks again at those
  // whose name turns out declared.
  references_.cover(names_.spelling_count());
  const std::uint32_t first_use = uses_.next_use;
  analyse_statement(tokens, names_, references_, uses_.next_use, st_);
  if (st_.kind == StatementKind::kPreprocessor) {
    if (st_.preprocessor_procedure) {
      in_preprocessor_procedure_ = true;
      // Its statements are passed over, so none of them may put references anywhere.
      uses_.open = false;
    }
    return;
  }
  const int block = in_force_.block;
  const int procedure = in_force_.procedure;
  if (st_.call >= 0) {
    uses_made(first_use, true, tokens[static_cast<std::size_t>(st_.call)].id, st_.call_order,
              tokens[st_.keyword].line);
  } else {
    uses_made(first_use, false, 0, 0, 0);
  }

  switch (st_.kind) {
    case StatementKind::kHeading: {
      Procedure p{};
      if (st_.labels.empty()) {
        p.name = names_.intern(kMainName);
        p.line = tokens[st_.keyword].line;
        diagnostics_.push_back({-1, p.line, "procedure without a name: called MAIN"});
      } else {
        p.name = tokens[st_.labels[0]].id;
        p.line = tokens[st_.labels[0]].line;
        for (std::size_t k = 1; k < st_.labels.size(); ++k) {
          p.entries.push_back(tokens[st_.labels[k]].id);
          p.entry_lines.push_back(tokens[st_.labels[k]].line);
        }
      }
      p.parent = procedure;
      p.main = st_.main;
      p.block = static_cast<int>(blocks_.size());
      // An outer procedure is declared in the source block, also inside PACKAGE or BEGIN.
      p.declared_in = procedure < 0 ? 0 : block;
      const int index = static_cast<int>(procedures_.size());
      blocks_.emplace_back(block, index);
      declare(p.declared_in, p.name, DeclKind::kProcedure, index);
      for (std::uint32_t e : p.entries) declare(p.declared_in, e, DeclKind::kProcedure, index);
      for (std::uint32_t param : st_.parameters)
        declare(p.block, tokens[param].id, DeclKind::kVariable, -1);
      const int opened = p.block;
      procedures_.push_back(std::move(p));
      open(tokens, opened, index);
      break;
    }
    case StatementKind::kBegin: {
      const int opened = static_cast<int>(blocks_.size());
      blocks_.emplace_back(block, procedure);
      open(tokens, opened, procedure);
      break;
    }
    case StatementKind::kPackage:
    case StatementKind::kDo:
    case StatementKind::kSelect:
      open(tokens, block, procedure);
      break;
    case StatementKind::kEnd:
      end(tokens);
      break;
    case StatementKind::kEntry: {
      if (procedure < 0) break;
      Procedure& p = procedures_[static_cast<std::size_t>(procedure)];
      for (std::uint32_t l : st_.labels) {
        p.entries.push_back(tokens[l].id);
        p.entry_lines.push_back(tokens[l].line);
        declare(p.declared_in, tokens[l].id, DeclKind::kProcedure, procedure);
      }
      for (std::uint32_t param : st_.parameters)
        declare(p.block, tokens[param].id, DeclKind::kVariable, -1);
      break;
    }
    case StatementKind::kDeclare:
      for (const DeclaredName& d : st_.declared)
        declare(block, tokens[d.token].id, d.entry ? DeclKind::kEntry : DeclKind::kVariable, -1);
      break;
    default:
      break;
  }
}

void SourceBuilder::finish(ParsedSource& out) {
  open_.clear();
  labels_.clear();
  // A statement streamed without a reference of a new name (a CALL's callee) left that
  // name's chain uncovered.
  references_.cover(names_.spelling_count());
  Scratch& sc = scratch();
  if (sc.in_use) sc = Scratch();
  sc.in_use = true;
  const std::size_t folded_count = names_.folded_count();
  // The tables by folded name and by spelling hold their empty values (-1) between sources:
  // each source sets some entries and takes them back.
  if (sc.outer.size() < folded_count) sc.outer.resize(folded_count, -1);
  if (sc.top.size() < folded_count) sc.top.resize(folded_count, DeclRef{-1, -1});
  if (sc.name_index.size() < names_.spelling_count())
    sc.name_index.resize(names_.spelling_count(), -1);

  // The source's outer procedures by name, for names declared ENTRY.
  std::vector<int>& outer = sc.outer;
  for (int k = blocks_[0].first_decl; k >= 0; k = decls_[static_cast<std::size_t>(k)].next) {
    const Decl& d = decls_[static_cast<std::size_t>(k)];
    if (d.kind == DeclKind::kProcedure && outer[d.folded] < 0) outer[d.folded] = d.procedure;
  }

  take_covered_references(sc);
  // Blocks are numbered in the order they open, so walking them in that order with a chain
  // of the enclosing blocks visits each block after its parent; each name's innermost
  // declaration along the chain is kept in top (block, index), with what it replaced in undo.
  std::vector<DeclRef>& top = sc.top;
  std::vector<Undo>& undo = sc.undo;
  std::vector<std::pair<int, std::size_t>>& chain = sc.chain;
  undo.clear();
  chain.clear();
  // Spellings that the stream refers to, numbered as they come.
  std::vector<int>& name_index = sc.name_index;
  std::vector<std::uint32_t>& spelling_of_name = sc.spelling_of_name;
  spelling_of_name.clear();
  auto name_of = [&](std::uint32_t spelling) {
    int& n = name_index[spelling];
    if (n < 0) {
      n = static_cast<int>(spelling_of_name.size());
      spelling_of_name.push_back(spelling);
    }
    return static_cast<std::uint32_t>(n);
  };
  sc.uses.clear();
  UseWriter writer(sc.uses);
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    const Block& block = blocks_[b];
    while (!chain.empty() && chain.back().first != block.parent) {
      while (undo.size() > chain.back().second) {
        top[undo.back().folded] = undo.back().before;
        undo.pop_back();
      }
      chain.pop_back();
    }
    chain.push_back({static_cast<int>(b), undo.size()});
    for (int k = block.first_decl; k >= 0; k = decls_[static_cast<std::size_t>(k)].next) {
      const Decl& decl = decls_[static_cast<std::size_t>(k)];
      DeclRef& current = top[decl.folded];
      if (current.block == static_cast<int>(b)) {
        // Declared twice in one block: procedure over entry over variable, first of equals.
        if (decl.kind > decls_[static_cast<std::size_t>(current.index)].kind) current.index = k;
        continue;
      }
      undo.push_back({decl.folded, current});
      current = {static_cast<int>(b), k};
    }
    for (int u = block.first_use; u >= 0; u = block_uses_[static_cast<std::size_t>(u)].next) {
      const Use& use = block_uses_[static_cast<std::size_t>(u)];
      const std::uint32_t folded = names_.folded_of(use.spelling);
      const DeclRef d = top[folded];
      UseRecord r{use.order, block.caller, UseTarget::kLocal, 0, use.line, !use.call};
      if (d.block < 0) {
        if (!use.call) {
          references_.add(use.spelling, use.order, use.line);
          continue;
        }
        r.value = name_of(use.spelling);
        r.target = UseTarget::kProgramOrExternal;
      } else {
        const Decl& decl = decls_[static_cast<std::size_t>(d.index)];
        if (decl.kind == DeclKind::kProcedure) {
          r.value = static_cast<std::uint32_t>(decl.procedure);
        } else if (decl.kind == DeclKind::kEntry) {
          if (outer[folded] >= 0) {
            r.value = static_cast<std::uint32_t>(outer[folded]);
          } else {
            r.target = UseTarget::kProgramOrExternal;
            r.value = name_of(use.spelling);
          }
        } else if (use.call) {
          r.target = UseTarget::kExternal;
          r.value = name_of(use.spelling);
        } else {
          continue;
        }
      }
      writer.add(r);
    }
  }
  out.uses.assign(sc.uses);
  out.use_count = writer.count();
  // The tables back to their empty values.
  for (auto u = undo.rbegin(); u != undo.rend(); ++u) top[u->folded] = u->before;
  for (const Decl& d : decls_) outer[d.folded] = -1;

  // Each name's references: its chain, copied out name by name.
  // Chains past the last spelling (room made ahead) are empty.
  for (std::size_t s = 0, n = names_.spelling_count(); s < n; ++s) {
    if (references_[s].head == nullptr || name_index[s] >= 0) continue;
    name_index[s] = static_cast<int>(spelling_of_name.size());
    spelling_of_name.push_back(static_cast<std::uint32_t>(s));
  }
  write_names(spelling_of_name, out.names);
  write_name_uses(spelling_of_name, out.name_uses);
  for (const std::uint32_t s : spelling_of_name) name_index[s] = -1;
  sc.in_use = false;
  sc.trim();
  out.callers = std::move(out_callers_);
  out.callers.shrink_to_fit();

  out.procedures.reserve(procedures_.size());
  for (const Procedure& p : procedures_) {
    ParsedProcedure q;
    q.name = std::string(names_.spelling(p.name));
    q.line = p.line;
    q.parent = p.parent;
    q.main = p.main;
    for (std::uint32_t e : p.entries) q.entries.emplace_back(names_.spelling(e));
    q.entry_lines = p.entry_lines;
    out.procedures.push_back(std::move(q));
  }
}

}  // namespace zekra::program
