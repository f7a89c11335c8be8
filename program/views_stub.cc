// Stand-ins for the text and DOT views until they are written (see views_stub.h): they write
// nothing, and the run never calls them while the *_ready functions say false.
#include "program/views_stub.h"

#include "program/views.h"

namespace zekra::program {

bool text_view_ready() {
  return false;
}

bool dot_view_ready() {
  return false;
}

bool write_dot(const Model&, const Part&, ByteSink&) {
  return false;
}

bool write_text(const Model&, const Part&, const TextSettings&, ByteSink&) {
  return false;
}

}  // namespace zekra::program
