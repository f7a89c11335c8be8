// The zekra executable: hands the command line over to the driver.
// Everything else happens in zekra_main.
#include "driver/program_state.h"

int main(int argc, char** argv) {
  return zekra::zekra_main(argc, argv);
}
