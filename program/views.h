// The views of a model part: JSON for other tools, DOT for Graphviz, and text trees.
// Each writes the whole view to a byte sink and returns false when a write failed.
#pragma once

#include "io/byte_io.h"
#include "program/model.h"
#include "program/part.h"

namespace zekra::program {

enum class Encoding { kUtf8, kShiftJis };

// Settings that only the text view uses.
struct TextSettings {
  int depth = -1;                       // no tree deeper than this below its root; -1: no limit
  bool brief = false;                   // a subtree drawn once per run, later "[see above]"
  bool tag_jump = false;                // every line starts "PATH:LINE: "
  Encoding encoding = Encoding::kUtf8;  // bytes of the tree characters
};

// With for_each, pieces of the text are formatted side by side (the text does not depend on
// how) and written in order, each by one of the threads for_each runs tasks on: out is
// written by one thread at a time, never by two at once.
bool write_json(const Model& model, const Part& part, ByteSink& out,
                const ForEachIndex& for_each = {});
bool write_dot(const Model& model, const Part& part, ByteSink& out);
bool write_text(const Model& model, const Part& part, const TextSettings& settings, ByteSink& out);

}  // namespace zekra::program
