// The zekra executable: a command line with an option is in the program form, any other
// is in the report form; each form's driver does the rest.
#include "driver/program_command_line.h"
#include "driver/program_state.h"

int main(int argc, char** argv) {
  if (zekra::is_program_form(argc, argv)) return zekra::program_main(argc, argv);
  return zekra::zekra_main(argc, argv);
}
