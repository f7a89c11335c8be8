// Heading line and usage message of a report, and the empty report of a source
// in which nothing was recognised.
#include "report/write_report.h"

namespace zekra {

bool write_report(ReportState& rep, TreeState& tr, LinkTbl& t, const NameField& source_name,
                  char tag_jump_sw) {
  rep.file_failed = false;
  if (link_used_value(t) == 0) {
    show_line(*rep.console, "-- NOT STRACTURE SOURCE --");
    return true;
  }
  rep.console->write("======= Used number of LINK-TBL =", 33);
  rep.console->write(t.link_used.b, 4);
  show_line(*rep.console, "/1000");

  start_line(rep);
  append(rep, source_name.upto_space());
  append(rep, " ====== Used number of LINK-TBL =");
  append(rep, t.link_used.whole());
  append(rep, "/1000");
  if (!write_line(rep)) return false;

  add_end_marker(t);
  list_roots(rep, tr, t, source_name, tag_jump_sw);
  return !rep.file_failed;
}

}  // namespace zekra
