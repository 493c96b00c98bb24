// The faults a test asks the fault-injecting builds of the programs for, read from their
// environment: failures a test cannot cause on purpose from outside the process.
#pragma once

#include <cstddef>
#include <optional>

namespace fault_injection {

struct FaultSettings {
  // LYAPUNOV_FAULT_WRITE=N: the N-th file write of the run (1-based) and every later one fail
  // as on a full disk.
  std::optional<long> failing_write;
  // LYAPUNOV_FAULT_KILL_AFTER_RENAME=N: the process is killed with SIGKILL right after its N-th
  // rename (0: just before the first one), as a power cut would end it.
  std::optional<long> kill_after_rename;
  // LYAPUNOV_HEAP_LIMIT=BYTES: the largest block the heap supplies.
  std::optional<std::size_t> heap_limit_bytes;

  bool any() const { return failing_write || kill_after_rename || heap_limit_bytes; }
};

// A whole decimal number of at least `least`; nullopt for none, an empty text or anything else.
std::optional<long> fault_count(const char* text, long least);

FaultSettings fault_settings_from_environment();

}  // namespace fault_injection
