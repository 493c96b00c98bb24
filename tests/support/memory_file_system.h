// An in-memory file system for tests: files and directories held in a map, every operation
// logged, and failures injectable (a create refused, the n-th write failing as on a full disk).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/os/files.h"

namespace testing_support {

class MemoryFileSystem : public platform::FileSystem {
 public:
  // Puts the file system in place for the lifetime of this object.
  MemoryFileSystem();
  ~MemoryFileSystem() override;

  void add_file(const std::string& name, std::string contents);
  void add_directory(const std::string& name);
  // A read-only file can be opened for reading only, and neither created over nor removed.
  void make_read_only(const std::string& name);
  // Counting every write from now on, the n-th (1-based) fails with "No space left on device",
  // and so does every later one.
  void fail_writes_from(int nth_write) {
    failing_write_ = nth_write;
    writes_ = 0;
  }
  void fail_renames() { renames_fail_ = true; }
  // Every sync of the file fails with "Input/output error", as on a failing disk.
  void fail_syncs_of(const std::string& name) { failing_syncs_.insert(name); }

  bool exists(const std::string& name) const { return files_.count(name) != 0; }
  const std::string& contents(const std::string& name) const { return files_.at(name); }
  std::vector<std::string> file_names() const;
  // One line per operation, such as "create JOB.dta" or "rename JOB.pcx.new JOB.pcx".
  const std::vector<std::string>& log() const { return log_; }

  bool find_file(const std::string& name) override;
  bool directory_exists(const std::string& name) override { return directories_.count(name) != 0; }
  std::vector<std::string> files_differing_in_case(const std::string& name) override;
  bool is_read_only(const std::string& name) override {
    if (read_only_.count(name) == 0) return false;
    last_error_ = "Permission denied";
    return true;
  }
  std::unique_ptr<platform::RawFile> open(const std::string& name,
                                          platform::OpenMode mode) override;
  std::unique_ptr<platform::RawFile> create(const std::string& name) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool remove(const std::string& name) override;
  std::string last_error() const override { return last_error_; }

  // Used by the files it hands out.
  bool next_write_fails();
  bool sync_fails(const std::string& name) const { return failing_syncs_.count(name) != 0; }
  std::string& file_data(const std::string& name) { return files_[name]; }
  void set_error(std::string text) { last_error_ = std::move(text); }
  void note(std::string line) { log_.push_back(std::move(line)); }

 private:
  std::map<std::string, std::string> files_;
  std::set<std::string> directories_;
  std::set<std::string> read_only_;
  std::set<std::string> failing_syncs_;
  std::vector<std::string> log_;
  std::string last_error_ = "no error";
  int failing_write_ = 0;
  int writes_ = 0;
  bool renames_fail_ = false;
};

}  // namespace testing_support
