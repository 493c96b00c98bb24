// The fault-injecting file system and heap of a test build, put in place of the real ones for
// as long as this object lives, each only when its settings ask for it.
#pragma once

#include <optional>

#include "fault_programs/capped_heap.h"
#include "fault_programs/fault_injecting_file_system.h"
#include "fault_programs/fault_settings.h"

namespace fault_injection {

class InstalledFaults {
 public:
  explicit InstalledFaults(const FaultSettings& settings);
  ~InstalledFaults();
  InstalledFaults(const InstalledFaults&) = delete;
  InstalledFaults& operator=(const InstalledFaults&) = delete;

 private:
  std::optional<FaultInjectingFileSystem> files_;
  std::optional<CappedHeap> heap_;
};

}  // namespace fault_injection
