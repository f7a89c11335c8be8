// Blocks and groups of one source: procedures, BEGIN and PACKAGE blocks, DO and SELECT
// groups closed by END, entry names, declarations per block, and the uses of names resolved
// from the inside out as far as the source alone allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "program/diagnostic.h"
#include "program/names.h"
#include "program/parsed_source.h"
#include "program/statements.h"
#include "program/tokens.h"

namespace zekra::program {

// Takes a source's statements in order and builds its ParsedSource.
class SourceBuilder final : public StatementSink {
 public:
  struct Scratch;  // memory that finish keeps from one source to the next on its thread

  SourceBuilder(NameTable& names, std::vector<Diagnostic>& diagnostics)
      : names_(names), diagnostics_(diagnostics) {
    blocks_.emplace_back(-1, -1);
    uses_.chains = &references_;
  }

  void statement(std::span<Token> tokens) override;
  ReferenceTarget* reference_target() override { return &uses_; }
  void streamed(const StreamedStatement& s) override;
  // Closes what is still open, resolves the uses and fills out (margins aside).
  void finish(ParsedSource& out);

 private:
  enum class DeclKind : std::uint8_t { kVariable, kEntry, kProcedure };

  // A procedure while the source is read.
  struct Procedure {
    std::uint32_t name;                  // spelling of its name
    int line;                            // line of its name
    int parent;                          // enclosing procedure, or -1
    bool main;                           // OPTIONS(MAIN)
    int block;                           // the block it opens
    int declared_in;                     // the block its names are declared in
    std::vector<std::uint32_t> entries;  // spellings of its entry names
    std::vector<int> entry_lines;        // their lines
  };
  // A name declared in a block.
  struct Decl {
    std::uint32_t folded;  // the folded name
    DeclKind kind;         // what it declares
    int procedure;         // for a procedure: its index
    int next;              // the block's next declaration in decls_, or -1
  };
  // A use looked up in finish: a CALL, or a reference to a name declared in the source.
  struct Use {
    std::uint32_t spelling;  // the name as written
    std::uint32_t order;     // its place among the source's uses
    int line;                // line of CALL or of the name
    bool call;               // right after CALL
    int next;                // the block's next use in block_uses_, or -1
  };
  // A block: the source, a procedure or a BEGIN block, with what is declared in it. Its
  // declarations and uses are chained through decls_ and block_uses_, so that a block takes
  // no memory of its own for them.
  struct Block {
    Block(int parent_block, int procedure) : parent(parent_block), caller(procedure) {}
    int parent;           // the enclosing block, or -1 for the source
    int caller;           // the procedure its statements belong to, or -1
    int first_decl = -1;  // declared directly in it, in source order: the first, or -1
    int last_decl = -1;   // the last
    int first_use = -1;   // looked up from it, its CALLs, then references (see finish):
    int last_use = -1;    // the first and the last, or -1
  };
  // From the use of this order on (in source order), the uses are made in this block.
  struct BlockRun {
    std::uint32_t from_order;  // the first use of the run
    int block;                 // the block in force
  };
  // A declaration: the block and its index in decls_.
  struct DeclRef {
    int block;  // the block, or -1 for none
    int index;  // the index in decls_
  };
  // What an entry of the innermost declarations held before a block's declaration.
  struct Undo {
    std::uint32_t folded;  // the folded name
    DeclRef before;        // what it held
  };
  // A block that declares a name, with the kind that counts there.
  struct Site {
    int block;      // the block
    int next;       // the name's next site, or -1
    DeclKind kind;  // procedure over entry over variable
  };
  // The block and procedure that statements are in.
  struct InForce {
    int block;      // the block
    int procedure;  // the procedure, or -1
  };
  // An open block or group.
  struct Open {
    int block;                // the block in force inside it
    int procedure;            // the innermost procedure open inside it, or -1
    std::size_t labels_from;  // its labels' first record in labels_
  };
  // A label of an open block or group, chained to the label of the same name below it.
  struct Label {
    std::uint32_t folded;  // the folded label
    int below;             // record of the same label further out, or -1
    std::size_t depth;     // index of its entry in open_
  };

  void open(std::span<const Token> tokens, int block, int procedure);
  void close_top();
  void end(std::span<const Token> tokens);
  void declare(int block, std::uint32_t spelling, DeclKind kind, int procedure);
  // Adds a use to those looked up from a block.
  void add_use(int block, const Use& use);
  // The bookkeeping of a statement that opens nothing, its uses from first_use on made.
  void uses_made(std::uint32_t first_use, bool call, std::uint32_t callee, std::uint32_t order,
                 int line);
  // Begins a caller run or a block run (or both) at first_use where the last one differs.
  void new_runs(std::uint32_t first_use, int block, int procedure);
  // Takes the references of names that a block declares out of their chains where a
  // declaration covers them: a procedure's or entry's go to the uses of their block, a
  // variable's are none; the others stay, in source order.
  void take_covered_references(Scratch& scratch);
  // The block run of a use of this order, at or after from; uses must come in source order.
  std::vector<BlockRun>::const_iterator run_of(std::vector<BlockRun>::const_iterator from,
                                               std::uint32_t order) const;
  // Writes these spellings into out.
  void write_names(const std::vector<std::uint32_t>& spellings, PackedStrings& out) const;
  // Writes the references of these spellings, one string each, into out.
  void write_name_uses(const std::vector<std::uint32_t>& spellings, PackedStrings& out) const;

  NameTable& names_;                        // the source's names
  std::vector<Diagnostic>& diagnostics_;    // where warnings go
  Statement st_;                            // the statement being looked at
  std::vector<Procedure> procedures_;       // in heading order
  std::vector<Block> blocks_;               // in the order they open; block 0 is the source
  std::vector<Decl> decls_;                 // the declarations of every block
  std::vector<Use> block_uses_;             // the uses looked up from every block
  ReferenceTarget uses_;                    // the uses so far, and where references go
  std::vector<CallerRun> out_callers_;      // the procedure of the uses so far, as runs
  std::vector<BlockRun> block_runs_;        // the block of the uses so far, as runs
  InForce in_force_{0, -1};                 // those of the innermost open block or group
  InForce runs_{-1, -2};                    // those of the last runs (none yet: no match)
  ReferenceChains references_;              // by spelling: its function references so far
  std::vector<Open> open_;                  // the open blocks and groups, innermost last
  std::vector<Label> labels_;               // the labels of the open ones
  std::vector<int> label_top_;              // per folded name: its innermost open label record
  bool in_preprocessor_procedure_ = false;  // passing over %NAME: PROC ... %END
};

}  // namespace zekra::program
