// Blocks and groups, declarations and the source's own part of name lookup: a stack of open
// blocks while reading, then one sweep over the blocks in the order they opened.
#include "program/blocks.h"

#include <algorithm>
#include <memory>
#include <string>

namespace zekra::program {

namespace {

constexpr std::string_view kMainName = "MAIN";

bool is_op(std::span<const Token> t, std::size_t i, char c) {
  return i < t.size() && t[i].kind == TokenKind::kOperator && t[i].op == c;
}

}  // namespace

void SourceBuilder::declare(int block, std::uint32_t spelling, DeclKind kind, int procedure) {
  blocks_[static_cast<std::size_t>(block)].decls.push_back(
      {names_.folded_of(spelling), kind, procedure});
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
}

void SourceBuilder::close_top() {
  const std::size_t from = open_.back().labels_from;
  while (labels_.size() > from) {
    label_top_[labels_.back().folded] = labels_.back().below;
    labels_.pop_back();
  }
  open_.pop_back();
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

void SourceBuilder::statement(std::span<Token> tokens) {
  if (in_preprocessor_procedure_) {
    if (is_op(tokens, 0, '%') && tokens.size() > 1 && tokens[1].kind == TokenKind::kName &&
        names_.folded_of(tokens[1].id) == kwEnd)
      in_preprocessor_procedure_ = false;
    return;
  }
  analyse_statement(tokens, names_, st_);
  if (st_.kind == StatementKind::kPreprocessor) {
    if (st_.preprocessor_procedure) in_preprocessor_procedure_ = true;
    return;
  }
  const int block = open_.empty() ? 0 : open_.back().block;
  const int procedure = open_.empty() ? -1 : open_.back().procedure;
  if (!st_.uses.empty()) {
    std::vector<Use>& uses = blocks_[static_cast<std::size_t>(block)].uses;
    if (out_callers_.empty() || out_callers_.back().caller != procedure)
      out_callers_.push_back({use_count_, procedure});
    for (const NameUse& u : st_.uses)
      uses.push_back(
          {tokens[u.token].id, names_.folded_of(tokens[u.token].id), use_count_++, u.line, u.call});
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
  const std::size_t folded_count = names_.folded_count();

  // The source's outer procedures by name, for names declared ENTRY.
  std::vector<int> outer(folded_count, -1);
  for (const Decl& d : blocks_[0].decls)
    if (d.kind == DeclKind::kProcedure && outer[d.folded] < 0) outer[d.folded] = d.procedure;

  // Blocks are numbered in the order they open, so walking them in that order with a chain
  // of the enclosing blocks visits each block after its parent; each name's innermost
  // declaration along the chain is kept in top (block, index), with what it replaced in undo.
  struct Ref {
    int block;
    int index;
  };
  struct Undo {
    std::uint32_t folded;
    Ref before;
  };
  std::vector<Ref> top(folded_count, Ref{-1, -1});
  std::vector<Undo> undo;
  std::vector<std::pair<int, std::size_t>> chain;  // block, its first undo record
  // Spellings that the stream refers to, numbered as they come.
  std::vector<int> name_index(names_.spelling_count(), -1);
  // Function references of undeclared names, gathered here and written name by name below.
  struct NameUse {
    std::uint32_t name;
    std::uint32_t order;
    int line;
  };
  std::vector<NameUse> name_uses;
  name_uses.reserve(use_count_);
  auto name_of = [&](std::uint32_t spelling) {
    int& n = name_index[spelling];
    if (n < 0) {
      n = static_cast<int>(out.names.size());
      out.names.push_back(names_.spelling(spelling));
    }
    return static_cast<std::uint32_t>(n);
  };
  UseWriter writer(out);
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
    for (std::size_t k = 0; k < block.decls.size(); ++k) {
      const Decl& decl = block.decls[k];
      Ref& current = top[decl.folded];
      if (current.block == static_cast<int>(b)) {
        // Declared twice in one block: procedure over entry over variable, first of equals.
        if (decl.kind > block.decls[static_cast<std::size_t>(current.index)].kind)
          current.index = static_cast<int>(k);
        continue;
      }
      undo.push_back({decl.folded, current});
      current = {static_cast<int>(b), static_cast<int>(k)};
    }
    for (const Use& use : block.uses) {
      const std::uint32_t folded = use.folded;
      const Ref d = top[folded];
      UseRecord r{use.order, block.caller, UseTarget::kLocal, 0, use.line, !use.call};
      if (d.block < 0) {
        r.value = name_of(use.spelling);
        if (!use.call) {
          name_uses.push_back({r.value, use.order, use.line});
          continue;
        }
        r.target = UseTarget::kProgramOrExternal;
      } else {
        const Decl& decl =
            blocks_[static_cast<std::size_t>(d.block)].decls[static_cast<std::size_t>(d.index)];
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

  out.uses.shrink_to_fit();
  out.names.shrink_to_fit();
  // Each name's uses in order: counted, placed, then encoded into one buffer. The working
  // arrays are written before they are read, so they are not cleared first.
  std::vector<std::uint32_t> first(out.names.size() + 1, 0);
  for (const NameUse& u : name_uses) ++first[u.name + 1];
  for (std::size_t n = 0; n < out.names.size(); ++n) first[n + 1] += first[n];
  const std::unique_ptr<NameUse[]> placed(new NameUse[name_uses.size()]);
  {
    std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
    for (const NameUse& u : name_uses) placed[fill[u.name]++] = u;
  }
  const std::size_t name_use_count = name_uses.size();
  std::vector<NameUse>().swap(name_uses);  // placed holds them now
  const std::unique_ptr<char[]> encoded(new char[name_use_count * NameUseWriter::kMaxBytes]);
  std::vector<std::size_t> ends;
  ends.reserve(out.names.size());
  std::size_t at = 0;
  for (std::size_t n = 0; n < out.names.size(); ++n) {
    NameUseWriter writer;
    for (std::size_t k = first[n]; k < first[n + 1]; ++k) {
      const NameUse& u = placed[k];
      at += writer.add(encoded.get() + at, u.order, u.line);
    }
    ends.push_back(at);
  }
  std::string bytes(encoded.get(), at);
  out.name_uses.assign(std::move(bytes), ends);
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
