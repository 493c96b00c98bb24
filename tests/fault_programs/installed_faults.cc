/*
 * Puts fault-injecting wrappers in front of the platform's file system and heap, and resets both
 * on destruction.
 */
#include "fault_programs/installed_faults.h"

namespace fault_injection {

InstalledFaults::InstalledFaults(const FaultSettings& settings) {
  if (settings.failing_write || settings.kill_after_rename) {
    // The current file system is fetched before the wrapper takes its place.
    files_.emplace(platform::file_system(), settings);
    platform::set_file_system(&*files_);
  }
  if (settings.heap_limit_bytes) {
    heap_.emplace(platform::heap(), *settings.heap_limit_bytes);
    platform::set_heap(&*heap_);
  }
}

InstalledFaults::~InstalledFaults() {
  if (files_) platform::set_file_system(nullptr);
  if (heap_) platform::set_heap(nullptr);
}

}  // namespace fault_injection
