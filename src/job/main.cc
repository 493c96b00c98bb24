#include "job/main_driver.h"
#include "platform/os/program_end.h"
#include "platform/os/standard_streams.h"

int main(int argc, char** argv) {
  // Before anything opens a file or a pipe that could take the place of a closed stream.
  platform::claim_standard_streams();
  // Through the end hooks, so that a regular end too puts back what the platform changed.
  platform::end_program(run_program(argc, argv));
}
