// What reading one source gives the linker: its procedures with their entry names, its
// blocks with their declarations, and the uses of names that may be calls or references.
#pragma once

#include "program/model.h"

namespace zekra::program {

struct ParsedSource {
  Margins margins;  // the columns read as source text
};

}  // namespace zekra::program
