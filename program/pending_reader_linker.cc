// Stand-ins for reading and linking until the reader and the linker are in: every source
// reads as empty and the program has no procedures. Goes when they arrive.
#include "program/linker.h"
#include "program/reader.h"

namespace zekra::program {

ParsedSource read_source(std::string_view, const MarginsSetting& setting,
                         std::vector<Diagnostic>&) {
  ParsedSource p;
  p.margins = setting.automatic ? Margins{1, 0} : setting.margins;
  return p;
}

Model link_program(std::vector<Source> sources, std::vector<ParsedSource>,
                   const std::vector<std::string>&, std::vector<Diagnostic>&) {
  Model m;
  m.sources = std::move(sources);
  return m;
}

}  // namespace zekra::program
