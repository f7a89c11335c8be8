// One statement's structure: its prefixes (condition prefixes and labels), its units (after
// IF ... THEN, ELSE, OTHERWISE, WHEN (...), ON ...), what its innermost unit is, and the
// names in it that may be calls or function references.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "program/names.h"
#include "program/tokens.h"

namespace zekra::program {

enum class StatementKind : std::uint8_t {
  kOther,         // anything else: assignments, CALL, RETURN, an empty statement ...
  kPreprocessor,  // first token '%'
  kHeading,       // PROC or PROCEDURE
  kBegin,         // BEGIN
  kPackage,       // PACKAGE
  kDo,            // DO, every form
  kSelect,        // SELECT
  kEnd,           // END [NAME]
  kEntry,         // ENTRY
  kDeclare,       // DCL or DECLARE
};

// A name that may be a call (right after CALL) or a function reference.
struct NameUse {
  std::uint32_t token;  // index of the name token
  int line;             // the line of CALL, or of the name
  bool call;            // the name right after CALL
};

// A name a DCL statement declares.
struct DeclaredName {
  std::uint32_t token;  // index of the name token
  bool entry;           // its attributes hold ENTRY outside parentheses
};

// What analyse_statement finds; its vectors are reused from one statement to the next.
struct Statement {
  StatementKind kind = StatementKind::kOther;  // decided by the innermost unit
  std::vector<std::uint32_t> labels;           // label tokens of every unit, in order
  std::uint32_t keyword = 0;                   // the innermost unit's keyword token
  int end_name = -1;                           // END NAME: the name token, else -1
  std::vector<std::uint32_t> parameters;       // heading or ENTRY: the parameter name tokens
  bool main = false;                           // heading: OPTIONS(... MAIN ...)
  bool preprocessor_procedure = false;         // %NAME: PROC ...
  bool preprocessor_end = false;               // %END ...
  std::vector<NameUse> uses;                   // possible calls and references, in order
  std::vector<DeclaredName> declared;          // DCL: the names declared, in order
};

// Analyses one statement's tokens (the ';' not included), whose '(' tokens hold the index of
// their matching ')' in id (the token count when they have none), as the tokenizer sets it.
void analyse_statement(std::span<Token> tokens, const NameTable& names, Statement& out);

}  // namespace zekra::program
