// lyapunov with fault seams, for the tests only: the same program, on a file system and a heap
// that fail where the environment says (see fault_settings.h).
#include "fault_programs/fault_settings.h"
#include "fault_programs/installed_faults.h"
#include "job/main_driver.h"
#include "platform/standard_streams.h"

int main(int argc, char** argv) {
  platform::claim_standard_streams();
  const fault_injection::InstalledFaults faults(fault_injection::fault_settings_from_environment());
  return run_program(argc, argv);
}
