// lyapunov with fault seams, for the tests only: the same program, on a file system and a heap
// that fail where the environment says (see fault_settings.h).
#include "fault_programs/fault_settings.h"
#include "fault_programs/installed_faults.h"
#include "job/main_driver.h"
#include "platform/os/program_end.h"
#include "platform/os/standard_streams.h"

int main(int argc, char** argv) {
  platform::claim_standard_streams();
  const fault_injection::InstalledFaults faults(fault_injection::fault_settings_from_environment());
  // As the program's own main: through the end hooks, which put back what the platform changed.
  platform::end_program(run_program(argc, argv));
}
