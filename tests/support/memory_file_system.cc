/*
 * Serves file operations from a map of names to contents and installs itself as the platform's
 * file system while it lives. open() and create() hand out handles that keep a name, a position
 * and a reference to the owner, so the owner must outlive them. Handles go back to the owner for
 * contents, injected failures, error text and the log. Operations that fail set the text
 * last_error() returns.
 */
#include "support/memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace testing_support {
namespace {

// The contents are looked up by name on each read and write, so two handles on one file see each
// other's changes while each keeps its own position.
class MemoryFile : public platform::RawFile {
 public:
  MemoryFile(MemoryFileSystem& owner, std::string name, bool writable)
      : owner_(owner), name_(std::move(name)), writable_(writable) {}

  std::size_t read(void* buffer, std::size_t count) override {
    const std::string& data = owner_.file_data(name_);
    // Seeking past the end is allowed, so this test also keeps the subtraction below from wrapping
    // around.
    if (position_ >= data.size()) return 0;
    const std::size_t got = std::min(count, data.size() - position_);
    std::memcpy(buffer, data.data() + position_, got);
    position_ += got;
    return got;
  }

  bool write(const void* bytes, std::size_t count) override {
    // Tested before next_write_fails(), so a write through a read-only handle does not use up a
    // place in the failure count.
    if (!writable_) {
      owner_.set_error("Bad file descriptor");
      return false;
    }
    if (owner_.next_write_fails()) {
      owner_.set_error("No space left on device");
      owner_.note("write failed " + name_);
      return false;
    }
    std::string& data = owner_.file_data(name_);
    // Overwrites in place and grows only as needed: 10 bytes with 4 written at position 8 become
    // 12. A gap left by a seek past the end is filled with zero bytes.
    if (data.size() < position_ + count) data.resize(position_ + count);
    std::memcpy(data.data() + position_, bytes, count);
    position_ += count;
    return true;
  }

  bool seek(std::uint64_t position) override {
    position_ = position;
    return true;
  }
  bool sync() override {
    if (owner_.sync_fails(name_)) {
      owner_.set_error("Input/output error");
      owner_.note("sync failed " + name_);
      return false;
    }
    owner_.note("sync " + name_);
    return true;
  }
  bool close() override {
    owner_.note("close " + name_);
    return true;
  }

 private:
  MemoryFileSystem& owner_;
  std::string name_;
  bool writable_;
  std::size_t position_ = 0;
};

}  // namespace

MemoryFileSystem::MemoryFileSystem() { platform::set_file_system(this); }
MemoryFileSystem::~MemoryFileSystem() { platform::set_file_system(nullptr); }

void MemoryFileSystem::add_file(const std::string& name, std::string contents) {
  files_[name] = std::move(contents);
}
void MemoryFileSystem::add_directory(const std::string& name) { directories_.insert(name); }
void MemoryFileSystem::make_read_only(const std::string& name) { read_only_.insert(name); }

std::vector<std::string> MemoryFileSystem::file_names() const {
  std::vector<std::string> names;
  for (const auto& [name, ignored] : files_) names.push_back(name);
  return names;
}

bool MemoryFileSystem::next_write_fails() {
  // Asking counts as a write, so call this once per write. With failing_write_ at 3, the first two
  // calls return false and the rest true.
  ++writes_;
  return failing_write_ != 0 && writes_ >= failing_write_;
}

bool MemoryFileSystem::find_file(const std::string& name) {
  log_.push_back("find " + name);
  return files_.count(name) != 0;
}

std::vector<std::string> MemoryFileSystem::files_differing_in_case(const std::string& name) {
  log_.push_back("list beside " + name);
  const std::string_view directory = platform::directory_part(name);
  std::vector<std::string> found;
  for (const auto& [file, contents] : files_) {
    const std::string_view file_view = file;
    // The directory must match exactly and the name itself is left out; case is ignored in the
    // remainder alone.
    if (file == name || platform::directory_part(file_view) != directory) continue;
    if (platform::same_name_ignoring_case(file_view.substr(directory.size()),
                                          std::string_view(name).substr(directory.size()))) {
      found.push_back(file);
    }
  }
  return found;  // the map keeps them sorted
}

std::unique_ptr<platform::RawFile> MemoryFileSystem::open(const std::string& name,
                                                          platform::OpenMode mode) {
  const bool writable = mode == platform::OpenMode::read_write;
  // Logged before the checks, so refused attempts show up in the log as well.
  log_.push_back(std::string(writable ? "open read_write " : "open read ") + name);
  if (directories_.count(name)) {
    last_error_ = "Is a directory";
    return nullptr;
  }
  // Without this test, file_data() would quietly create an empty entry for a missing file on first
  // use.
  if (!files_.count(name)) {
    last_error_ = "No such file or directory";
    return nullptr;
  }
  if (writable && read_only_.count(name)) {
    last_error_ = "Permission denied";
    return nullptr;
  }
  return std::make_unique<MemoryFile>(*this, name, writable);
}

std::unique_ptr<platform::RawFile> MemoryFileSystem::create(const std::string& name) {
  log_.push_back("create " + name);
  if (directories_.count(name)) {
    last_error_ = "Is a directory";
    return nullptr;
  }
  if (read_only_.count(name)) {
    last_error_ = "Permission denied";
    return nullptr;
  }
  // Makes a new empty entry or empties the existing one, so the old contents are gone before
  // anything is written.
  files_[name].clear();
  return std::make_unique<MemoryFile>(*this, name, true);
}

bool MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  log_.push_back("rename " + from + " " + to);
  if (renames_fail_ || !files_.count(from) || directories_.count(to)) {
    last_error_ = renames_fail_ ? "Input/output error" : "No such file or directory";
    return false;
  }
  files_[to] = std::move(files_[from]);
  files_.erase(from);
  // The target's read-only mark belonged to the file just replaced, so the new contents can be
  // opened for writing.
  read_only_.erase(to);
  return true;
}

bool MemoryFileSystem::remove(const std::string& name) {
  log_.push_back("remove " + name);
  if (!files_.count(name)) {
    last_error_ = "No such file or directory";
    return false;
  }
  files_.erase(name);
  return true;
}

}  // namespace testing_support
