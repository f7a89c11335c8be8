// Which views this build writes. The text and DOT views are still to come: until they are
// written, this file and views_stub.cc stand in for them, and both go when they arrive.
#pragma once

namespace zekra::program {

// False for a view that is not written yet: the run says so and ends with status 2.
bool text_view_ready();
bool dot_view_ready();

}  // namespace zekra::program
