// A file system that passes every operation on to another one and fails it where a test asked:
// from the n-th write of the run on, every write fails as on a full disk, and the process can be
// cut off around a rename as by a power cut.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fault_programs/fault_settings.h"
#include "platform/os/files.h"

namespace fault_injection {

// Ends the process at once with SIGKILL: nothing runs after it, no handler, no flush.
void kill_this_process();

class FaultInjectingFileSystem : public platform::FileSystem {
 public:
  FaultInjectingFileSystem(platform::FileSystem& inner, const FaultSettings& settings,
                           std::function<void()> power_cut = kill_this_process);

  bool find_file(const std::string& name) override { return inner_.find_file(name); }
  bool directory_exists(const std::string& name) override { return inner_.directory_exists(name); }
  std::vector<std::string> files_differing_in_case(const std::string& name) override {
    return inner_.files_differing_in_case(name);
  }
  bool is_read_only(const std::string& name) override;
  std::unique_ptr<platform::RawFile> open(const std::string& name,
                                          platform::OpenMode mode) override;
  std::unique_ptr<platform::RawFile> create(const std::string& name) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool remove(const std::string& name) override;
  std::string last_error() const override;

  // Used by the files it hands out: counts a write and tells whether it is one to fail.
  bool next_write_fails();
  // Which failure last_error tells of: one made here, or the other file system's latest.
  void note_injected_failure() { latest_failure_injected_ = true; }
  void note_passed_on_failure() { latest_failure_injected_ = false; }

 private:
  std::unique_ptr<platform::RawFile> wrapped(std::unique_ptr<platform::RawFile> file);
  void cut_power_if_due();

  platform::FileSystem& inner_;
  FaultSettings settings_;
  std::function<void()> power_cut_;
  long writes_ = 0;
  long renames_ = 0;
  bool latest_failure_injected_ = false;
};

}  // namespace fault_injection
