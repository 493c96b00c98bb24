// lyapunov-export with fault seams, for the tests only: the same program, on a file system and
// a heap that fail where the environment says (see fault_settings.h).
#include "export/export_driver.h"
#include "fault_programs/fault_settings.h"
#include "fault_programs/installed_faults.h"

int main(int argc, char** argv) {
  const fault_injection::InstalledFaults faults(fault_injection::fault_settings_from_environment());
  return run_export(argc, argv);
}
