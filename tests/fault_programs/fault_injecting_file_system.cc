/*
 * Wraps another file system and the files it opens, so that writes fail and the power goes at a
 * chosen count. The wrapped files refer back to the file system that made them, which must outlive
 * them, and they share its one count of writes. Each noted failure sets or clears a single flag,
 * and last_error reads it to choose between the disk-full message and the inner system's own.
 */
#include "fault_programs/fault_injecting_file_system.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fault_injection {
namespace {

class FaultInjectingFile : public platform::RawFile {
 public:
  FaultInjectingFile(std::unique_ptr<platform::RawFile> inner, FaultInjectingFileSystem& owner)
      : inner_(std::move(inner)), owner_(owner) {}

  std::size_t read(void* buffer, std::size_t count) override {
    const std::size_t got = inner_->read(buffer, count);
    if (got < count) owner_.note_passed_on_failure();  // the end of the file or a failure
    return got;
  }
  bool write(const void* data, std::size_t count) override {
    // A write is counted before it is tried, and one chosen to fail does not reach the inner file,
    // so not even a part of it is stored.
    if (owner_.next_write_fails()) {
      owner_.note_injected_failure();
      return false;
    }
    return passed_on(inner_->write(data, count));
  }
  bool seek(std::uint64_t position) override { return passed_on(inner_->seek(position)); }
  bool sync() override { return passed_on(inner_->sync()); }
  bool close() override { return passed_on(inner_->close()); }

 private:
  bool passed_on(bool ok) {
    if (!ok) owner_.note_passed_on_failure();
    return ok;
  }

  std::unique_ptr<platform::RawFile> inner_;
  FaultInjectingFileSystem& owner_;
};

}  // namespace

void kill_this_process() { ::kill(::getpid(), SIGKILL); }

FaultInjectingFileSystem::FaultInjectingFileSystem(platform::FileSystem& inner,
                                                   const FaultSettings& settings,
                                                   std::function<void()> power_cut)
    : inner_(inner), settings_(settings), power_cut_(std::move(power_cut)) {}

bool FaultInjectingFileSystem::is_read_only(const std::string& name) {
  const bool read_only = inner_.is_read_only(name);
  if (read_only) note_passed_on_failure();
  return read_only;
}

std::unique_ptr<platform::RawFile> FaultInjectingFileSystem::open(const std::string& name,
                                                                  platform::OpenMode mode) {
  return wrapped(inner_.open(name, mode));
}

std::unique_ptr<platform::RawFile> FaultInjectingFileSystem::create(const std::string& name) {
  return wrapped(inner_.create(name));
}

bool FaultInjectingFileSystem::rename(const std::string& from, const std::string& to) {
  // This check can only cut before the first rename when the limit is 0; for a limit of 1 it
  // compares 1 with 0 and lets the rename go on, and the check after the increment cuts. If
  // power_cut_ returns, the check at the start of the next rename fires again, as the count has
  // not moved.
  cut_power_if_due();
  if (!inner_.rename(from, to)) {
    note_passed_on_failure();
    return false;
  }
  ++renames_;
  cut_power_if_due();
  return true;
}

bool FaultInjectingFileSystem::remove(const std::string& name) {
  const bool removed = inner_.remove(name);
  if (!removed) note_passed_on_failure();
  return removed;
}

std::string FaultInjectingFileSystem::last_error() const {
  return latest_failure_injected_ ? std::strerror(ENOSPC) : inner_.last_error();
}

bool FaultInjectingFileSystem::next_write_fails() {
  ++writes_;
  // At or past the limit, not just equal to it, so that the disk stays full once it has become so.
  return settings_.failing_write && writes_ >= *settings_.failing_write;
}

std::unique_ptr<platform::RawFile> FaultInjectingFileSystem::wrapped(
    std::unique_ptr<platform::RawFile> file) {
  if (file == nullptr) {
    note_passed_on_failure();
    return nullptr;
  }
  return std::make_unique<FaultInjectingFile>(std::move(file), *this);
}

void FaultInjectingFileSystem::cut_power_if_due() {
  // Without a setting the optional is empty and equals no count, so the power stays on.
  if (settings_.kill_after_rename == renames_) power_cut_();
}

}  // namespace fault_injection
