// Statement structure: prefixes, units and the names that may be calls, in one loop over the
// units (no recursion); the tokenizer has matched the parentheses. The common statements take
// one pass over their tokens, their references written into the chains as they are met; most
// are settled from their first tokens (settle_early) and never gathered whole.
#include "program/statements.h"

namespace zekra::program {

namespace {

// The names of t[from, to) that may be function references, those not right after '.' or
// '->', written into the chains with orders from order on.
inline void emit_references(const Token* t, std::uint32_t from, std::uint32_t to,
                            ReferenceChains& chains, std::uint32_t& order) {
  // The bytes of the two tokens before i (0 for none or no operator).
  char before = from > 0 ? t[from - 1].op : 0;
  char two_before = from > 1 ? t[from - 2].op : 0;
  std::uint32_t next = order;
  for (std::uint32_t i = from; i < to; ++i) {
    const char here = t[i].op;
    if (t[i].kind == TokenKind::kName && !after_qualifier(before, two_before))
      chains.add(t[i].id, next++, t[i].line);
    two_before = before;
    before = here;
  }
  order = next;
}

// Reads one statement; n is the token count.
class Analysis {
 public:
  Analysis(std::span<Token> tokens, const NameTable& names, ReferenceChains& chains,
           std::uint32_t next_use, Statement& out)
      : t_(tokens),
        names_(names),
        chains_(chains),
        out_(out),
        n_(static_cast<std::uint32_t>(tokens.size())),
        next_(next_use) {}

  void run();
  std::uint32_t next_use() const { return next_; }

 private:
  // Only an operator has a byte in op, so the byte alone tells.
  bool op(std::uint32_t i, char c) const { return i < n_ && t_[i].op == c; }
  bool name(std::uint32_t i) const { return i < n_ && t_[i].kind == TokenKind::kName; }
  std::uint32_t folded(std::uint32_t i) const { return names_.folded_of(t_[i].id); }
  bool keyword(std::uint32_t i, Keyword k) const { return name(i) && folded(i) == k; }
  // Index just past the parenthesised list that begins at i.
  std::uint32_t past(std::uint32_t i) const { return t_[i].id >= n_ ? n_ : t_[i].id + 1; }

  void emit(std::uint32_t from, std::uint32_t to);
  std::uint32_t condition(std::uint32_t from);
  void parameters(std::uint32_t after_keyword);
  void heading(std::uint32_t at);
  void declaration(std::uint32_t from);
  std::uint32_t attributes(std::uint32_t j, bool& entry) const;

  std::span<Token> t_;       // the statement's tokens
  const NameTable& names_;   // what the names' numbers stand for
  ReferenceChains& chains_;  // where the uses of each name are put
  Statement& out_;           // what is learnt of the statement
  std::uint32_t n_;          // the number of tokens
  std::uint32_t next_;       // the order of the next use
};

// The names in [from, to) that may be function references: not right after '.' or '->'.
void Analysis::emit(std::uint32_t from, std::uint32_t to) {
  emit_references(t_.data(), from, to > n_ ? n_ : to, chains_, next_);
}

// An IF's condition from `from` (just past IF) up to THEN outside parentheses: its names
// emitted as emit does, in the same pass that looks for THEN; returns the index of THEN, or
// the token count when there is none.
std::uint32_t Analysis::condition(std::uint32_t from) {
  const Token* t = t_.data();
  char before = t[from - 1].op;
  char two_before = from > 1 ? t[from - 2].op : 0;
  // Tokens before outer are inside a parenthesised list met on the way.
  std::uint32_t outer = from;
  std::uint32_t order = next_;
  std::uint32_t i = from;
  for (; i < n_; ++i) {
    const char here = t[i].op;
    if (t[i].kind == TokenKind::kName) {
      if (i >= outer && folded(i) == kwThen) break;
      if (!after_qualifier(before, two_before)) chains_.add(t[i].id, order++, t[i].line);
    } else if (here == '(' && i >= outer) {
      outer = past(i);
    }
    two_before = before;
    before = here;
  }
  next_ = order;
  return i;
}

// The names in the parentheses right after a heading's or ENTRY's keyword.
void Analysis::parameters(std::uint32_t j) {
  if (!op(j, '(')) return;
  const std::uint32_t end = past(j) - 1;
  for (std::uint32_t i = j + 1; i < end && i < n_; ++i)
    if (t_[i].kind == TokenKind::kName) out_.parameters.push_back(i);
}

void Analysis::heading(std::uint32_t at) {
  out_.kind = StatementKind::kHeading;
  parameters(at + 1);
  for (std::uint32_t j = at + 1; j < n_;) {
    if (op(j, '(')) {
      j = past(j);
      continue;
    }
    if (keyword(j, kwOptions) && op(j + 1, '(')) {
      const std::uint32_t end = past(j + 1);
      for (std::uint32_t i = j + 2; i < end && i < n_; ++i)
        if (keyword(i, kwMain)) out_.main = true;
      j = end;
      continue;
    }
    ++j;
  }
}

// Scans an item's attributes from j up to a ',' or ')' outside parentheses (or the end);
// entry is set when ENTRY stands among them outside parentheses.
std::uint32_t Analysis::attributes(std::uint32_t j, bool& entry) const {
  entry = false;
  while (j < n_) {
    if (op(j, '(')) {
      j = past(j);
      continue;
    }
    if (op(j, ',') || op(j, ')')) break;
    if (keyword(j, kwEntry)) entry = true;
    ++j;
  }
  return j;
}

// The items of a DCL: level numbers, names and parenthesised lists, each with attributes.
void Analysis::declaration(std::uint32_t j) {
  out_.kind = StatementKind::kDeclare;
  // Open lists: where their names begin in out_.declared, and whether they are passed over.
  struct List {
    std::size_t names_begin;  // where its names begin in out_.declared
    bool skip;                // its items are members of a structure, passed over
  };
  std::vector<List> lists;
  auto mark = [&](std::size_t from, bool entry) {
    if (!entry) return;
    for (std::size_t k = from; k < out_.declared.size(); ++k) out_.declared[k].entry = true;
  };
  while (j < n_) {
    // An item: level number, then a list or a name.
    bool skip = !lists.empty() && lists.back().skip;
    if (t_[j].kind == TokenKind::kNumber) {
      long level = 0;
      for (std::uint32_t k = 0; k < t_[j].size && level < 100; ++k) {
        const char c = t_[j].text[k];
        if (c < '0' || c > '9') break;
        level = level * 10 + (c - '0');
      }
      if (level > 1) skip = true;
      ++j;
    }
    if (op(j, '(')) {
      lists.push_back({out_.declared.size(), skip});
      ++j;
      continue;
    }
    std::size_t item_begin = out_.declared.size();
    if (name(j)) {
      if (!skip) out_.declared.push_back({j, false});
      ++j;
    }
    bool entry = false;
    j = attributes(j, entry);
    mark(item_begin, entry);
    // Lists closed here take their own attributes, which apply to all their names.
    while (op(j, ')')) {
      ++j;
      if (!lists.empty()) {
        item_begin = lists.back().names_begin;
        lists.pop_back();
      }
      j = attributes(j, entry);
      mark(item_begin, entry);
    }
    if (op(j, ',')) ++j;
  }
}

void Analysis::run() {
  out_.kind = StatementKind::kOther;
  out_.labels.clear();
  out_.keyword = 0;
  out_.end_name = -1;
  out_.parameters.clear();
  out_.main = false;
  out_.preprocessor_procedure = false;
  out_.preprocessor_end = false;
  out_.call = -1;
  out_.call_order = 0;
  out_.declared.clear();
  if (n_ == 0) return;
  if (op(0, '%')) {
    out_.kind = StatementKind::kPreprocessor;
    out_.preprocessor_end = keyword(1, kwEnd);
    out_.preprocessor_procedure =
        name(1) && op(2, ':') && (keyword(3, kwProc) || keyword(3, kwProcedure));
    return;
  }
  std::uint32_t i = 0;
  while (true) {
    // Prefixes: condition prefixes and labels, plain or subscripted.
    while (i < n_) {
      const char next = i + 1 < n_ ? t_[i + 1].op : 0;
      if (t_[i].kind == TokenKind::kName) {
        if (next == ':') {
          out_.labels.push_back(i);
          i += 2;
          continue;
        }
        if (next == '(' && op(past(i + 1), ':')) {
          out_.labels.push_back(i);
          i = past(i + 1) + 1;
          continue;
        }
      } else if (t_[i].op == '(' && op(past(i), ':')) {
        i = past(i) + 1;
        continue;
      }
      break;
    }
    if (i >= n_) return;
    // The body: a keyword unless it is an assignment to a variable of that name, or begins
    // with a qualified name (BEGIN.T = 0): no keyword is followed by '.' and a name.
    const char next = i + 1 < n_ ? t_[i + 1].op : 0;
    if (t_[i].kind != TokenKind::kName || next == '=' || (next == '.' && name(i + 2))) {
      emit(i, n_);
      return;
    }
    const std::uint32_t word = folded(i);
    if (word != kwIf && next == '(' && op(past(i + 1), '=')) {
      emit(i, n_);
      return;
    }
    out_.keyword = i;
    switch (word) {
      case kwIf: {
        const std::uint32_t j = condition(i + 1);
        if (j >= n_) return;
        i = j + 1;
        continue;
      }
      case kwElse:
      case kwOtherwise:
      case kwOther:
        ++i;
        continue;
      case kwWhen:
        if (!op(i + 1, '(')) {
          emit(i + 1, n_);
          return;
        }
        emit(i + 2, past(i + 1) - 1);
        i = past(i + 1);
        continue;
      case kwOn: {
        std::uint32_t j = i + 1;
        while (name(j)) {
          ++j;
          if (op(j, '(')) j = past(j);
          if (!op(j, ',')) break;
          ++j;
        }
        if (keyword(j, kwSnap)) ++j;
        if (keyword(j, kwSystem)) return;
        i = j;
        continue;
      }
      case kwProc:
      case kwProcedure:
        heading(i);
        return;
      case kwBegin:
        out_.kind = StatementKind::kBegin;
        emit(i + 1, n_);
        return;
      case kwPackage:
        out_.kind = StatementKind::kPackage;
        return;
      case kwDo:
        out_.kind = StatementKind::kDo;
        emit(i + 1, n_);
        return;
      case kwSelect:
        out_.kind = StatementKind::kSelect;
        emit(i + 1, n_);
        return;
      case kwEnd:
        out_.kind = StatementKind::kEnd;
        if (name(i + 1)) out_.end_name = static_cast<int>(i + 1);
        return;
      case kwEntry:
        out_.kind = StatementKind::kEntry;
        parameters(i + 1);
        return;
      case kwDcl:
      case kwDeclare:
        declaration(i + 1);
        return;
      case kwCall:
        if (name(i + 1)) {
          out_.call = static_cast<int>(i + 1);
          out_.call_order = next_++;
          emit(i + 2, n_);
        } else {
          emit(i + 1, n_);
        }
        return;
      case kwGoto:
        emit(name(i + 1) ? i + 2 : i + 1, n_);
        return;
      case kwGo:
        emit(keyword(i + 1, kwTo) && name(i + 2) ? i + 3 : i + 1, n_);
        return;
      default:
        emit(i + 1, n_);
        return;
    }
  }
}

}  // namespace

void analyse_statement(std::span<Token> tokens, const NameTable& names, ReferenceChains& chains,
                       std::uint32_t& next_use, Statement& out) {
  Analysis a(tokens, names, chains, next_use, out);
  a.run();
  next_use = a.next_use();
}

Settled settle_early(const Token* t, std::uint32_t n, const NameTable& names, Settling& s) {
  // Every look at a token past the last read so far waits for more; a statement that ends
  // before it is settled is analysed whole, so nothing here needs to know where it ends.
  auto name = [t](std::uint32_t i) { return t[i].kind == TokenKind::kName; };
  auto keyword = [t, &names](std::uint32_t i, Keyword k) {
    return t[i].kind == TokenKind::kName && names.folded_of(t[i].id) == k;
  };
  // A '(' whose ')' has come holds that ')' in id; the tokenizer leaves 0 there before.
  auto closed = [t](std::uint32_t i) { return t[i].id > i; };
  // Waits for token i, or for the ')' of the '(' at i (wake 0).
  auto wait_for = [&s](std::uint32_t i) {
    s.wake = i + 1;
    return Settled::kNotYet;
  };
  auto wait_for_close = [&s](std::uint32_t i) {
    s.wake = 0;
    s.paren = i;
    return Settled::kNotYet;
  };
  auto stream = [&s](std::uint32_t from, int call = -1, std::uint32_t keyword_at = 0) {
    s.from = from;
    s.call = call;
    s.keyword = keyword_at;
    return Settled::kStreamed;
  };
  while (true) {
    switch (s.phase) {
      case Settling::Phase::kUnit:
        break;
      case Settling::Phase::kCondition: {
        // Up to THEN outside parentheses; the tokenizer's matching counts the same way, as
        // no '(' is open where a condition begins.
        std::uint32_t i = s.at;
        for (; i < n; ++i) {
          if (t[i].kind == TokenKind::kName) {
            if (s.depth == 0 && names.folded_of(t[i].id) == kwThen) break;
          } else if (t[i].op == '(') {
            ++s.depth;
          } else if (t[i].op == ')' && s.depth > 0) {
            --s.depth;
          }
        }
        s.at = i;
        if (i >= n) {
          s.wake = 0;
          return Settled::kNotYet;
        }
        s.ranges.emplace_back(s.condition, i);
        s.unit = i + 1;
        s.phase = Settling::Phase::kUnit;
        break;
      }
      case Settling::Phase::kOnList: {
        // A condition name, its parenthesised argument, then ',' for another.
        const std::uint32_t j = s.at;
        if (j >= n) return wait_for(j);
        if (!name(j)) {
          s.phase = Settling::Phase::kOnEnd;
          continue;
        }
        std::uint32_t k = j + 1;
        if (k >= n) return wait_for(k);
        if (t[k].op == '(') {
          if (!closed(k)) return wait_for_close(k);
          k = t[k].id + 1;
          if (k >= n) return wait_for(k);
        }
        s.at = t[k].op == ',' ? k + 1 : k;
        if (t[k].op != ',') s.phase = Settling::Phase::kOnEnd;
        continue;
      }
      case Settling::Phase::kOnEnd: {
        std::uint32_t j = s.at;
        if (j >= n) return wait_for(j);
        if (keyword(j, kwSnap) && ++j >= n) return wait_for(j);
        // ON ... SYSTEM: the rest is no unit; rare enough to be analysed whole.
        if (keyword(j, kwSystem)) return Settled::kGathered;
        s.unit = j;
        s.phase = Settling::Phase::kUnit;
        break;
      }
    }
    // A unit: its prefixes, then its body.
    const std::uint32_t i = s.unit;
    if (i >= n) return wait_for(i);
    if (!name(i)) {
      if (t[i].op == '(') {
        // A condition prefix, or a body that begins with a parenthesis.
        if (!closed(i)) return wait_for_close(i);
        const std::uint32_t after = t[i].id + 1;
        if (after >= n) return wait_for(after);
        if (t[after].op == ':') {
          s.unit = after + 1;
          continue;
        }
      } else if (i == 0 && t[i].op == '%') {
        return Settled::kGathered;
      }
      return stream(i);
    }
    if (i + 1 >= n) return wait_for(i + 1);
    const char next = t[i + 1].op;
    if (next == ':') {
      s.unit = i + 2;
      continue;
    }
    if (next == '=') return stream(i);
    if (next == '.') {
      // A qualified name (ENTRY.CODE = 1) is no keyword.
      if (i + 2 >= n) return wait_for(i + 2);
      if (name(i + 2)) return stream(i);
    }
    const std::uint32_t word = names.folded_of(t[i].id);
    if (next == '(') {
      // A subscripted label, an assignment to an element, or a keyword and a list.
      if (!closed(i + 1)) return wait_for_close(i + 1);
      const std::uint32_t after = t[i + 1].id + 1;
      if (after >= n) return wait_for(after);
      if (t[after].op == ':') {
        s.unit = after + 1;
        continue;
      }
      if (t[after].op == '=' && word != kwIf) return stream(i);
    }
    if (gathered_first_word(word)) return Settled::kGathered;
    switch (word) {
      case kwIf:
        s.phase = Settling::Phase::kCondition;
        s.condition = i + 1;
        s.at = i + 1;
        s.depth = 0;
        continue;
      case kwElse:
      case kwOtherwise:
      case kwOther:
        s.unit = i + 1;
        continue;
      case kwWhen:
        if (next != '(') return stream(i + 1);
        s.ranges.emplace_back(i + 2, t[i + 1].id);
        s.unit = t[i + 1].id + 1;
        continue;
      case kwOn:
        s.phase = Settling::Phase::kOnList;
        s.at = i + 1;
        continue;
      case kwCall:
        if (name(i + 1)) return stream(i + 2, static_cast<int>(i + 1), i);
        return stream(i + 1);
      case kwGoto:
        return stream(name(i + 1) ? i + 2 : i + 1);
      case kwGo:
        if (!keyword(i + 1, kwTo)) return stream(i + 1);
        if (i + 2 >= n) return wait_for(i + 2);
        return stream(name(i + 2) ? i + 3 : i + 1);
      default:
        return stream(i + 1);
    }
  }
}

void emit_ranges(const Token* t, const Settling& s, ReferenceChains& chains, std::uint32_t& order) {
  for (const auto& r : s.ranges) emit_references(t, r.first, r.second, chains, order);
}

void start_stream(const Token* t, std::uint32_t n, const Settling& s, ReferenceTarget& target,
                  StreamedStatement& out) {
  ReferenceChains& chains = *target.chains;
  std::uint32_t order = target.next_use;
  out.first_use = order;
  emit_ranges(t, s, chains, order);
  out.call = s.call >= 0;
  if (s.call >= 0) {
    out.callee = t[s.call].id;
    out.call_order = order++;
    out.call_line = t[s.keyword].line;
  }
  emit_references(t, s.from, n, chains, order);
  target.next_use = order;
}

void ReferenceChains::add_chunk(Chain& r) {
  // A fresh arena first when the last one has no room: a call at the end, so that the
  // common path saves nothing around one.
  if (arena_left_ < chunk_bytes(next_room(r))) [[unlikely]] {
    add_chunk_in_new_arena(r);
    return;
  }
  take_chunk(r);
}

void ReferenceChains::add_chunk_in_new_arena(Chain& r) {
  arenas_.push_back(std::make_unique_for_overwrite<std::byte[]>(kArenaBytes));
  arena_free_ = arenas_.back().get();
  arena_left_ = kArenaBytes;
  take_chunk(r);
}

}  // namespace zekra::program
