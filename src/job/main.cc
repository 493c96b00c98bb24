#include "job/main_driver.h"
#include "platform/standard_streams.h"

int main(int argc, char** argv) {
  // Before anything opens a file or a pipe that could take the place of a closed stream.
  platform::claim_standard_streams();
  return run_program(argc, argv);
}
