// Lock files on a POSIX file system, locked with flock: the lock belongs to the open file, so
// that it ends when the process does, and two opens in one process are two holders.
#include "platform/os/file_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/os/program_end.h"

namespace platform {

// One lock file this process has locked. Published in a list that the program-end hooks walk,
// also from a signal handler, and so never freed: a run holds a handful.
struct HeldLockFile {
  std::string path;  // not changed once published
  int descriptor = -1;
  std::atomic<bool> held{true};  // the one who clears it removes the file
  HeldLockFile* next = nullptr;
};

namespace {

// At file scope because the program-end hooks, which may run in a signal handler, remove the
// files still held: a list that is only ever added to, read without a lock.
std::atomic<HeldLockFile*> held_files{nullptr};

// Async-signal-safe. A lock file that someone removed and made anew is theirs, and is left.
void remove_if_still_locked(const HeldLockFile& file) {
  struct stat locked {};
  struct stat at_path {};
  if (::fstat(file.descriptor, &locked) != 0 || ::lstat(file.path.c_str(), &at_path) != 0) return;
  if (locked.st_dev == at_path.st_dev && locked.st_ino == at_path.st_ino)
    ::unlink(file.path.c_str());
}

void remove_held_lock_files() {
  for (HeldLockFile* file = held_files.load(); file != nullptr; file = file->next) {
    if (file->held.exchange(false)) remove_if_still_locked(*file);
  }
}

void publish(HeldLockFile* file) {
  static const bool end_hook_added = (at_program_end(remove_held_lock_files), true);
  (void)end_hook_added;
  file->next = held_files.load();
  while (!held_files.compare_exchange_weak(file->next, file)) {
  }
}

// Whether the open file is still the one at path: a holder removes the file before it lets go,
// so a file opened just before that is locked only once nobody can find it any more.
bool still_at_path(int descriptor, const std::string& path) {
  struct stat opened {};
  struct stat at_path {};
  return ::fstat(descriptor, &opened) == 0 && ::lstat(path.c_str(), &at_path) == 0 &&
         opened.st_dev == at_path.st_dev && opened.st_ino == at_path.st_ino;
}

// Written over the start of what the file held and then cut to length, so that a reader never
// finds it empty: the pid is read up to its line end.
void write_pid(int descriptor) {
  const std::string text = std::to_string(::getpid()) + "\n";
  if (::pwrite(descriptor, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()))
    (void)::ftruncate(descriptor, static_cast<off_t>(text.size()));
}

// The pid at the start of the file, when it is a line of digits and that process still exists
// (a pid left by a holder that was killed is no one's).
std::optional<long> pid_in(int descriptor) {
  char text[24];
  const ssize_t got = ::pread(descriptor, text, sizeof text, 0);
  if (got <= 0) return std::nullopt;
  const char* end = text + got;
  long pid = 0;
  const auto [after, error] = std::from_chars(text, end, pid);
  if (error != std::errc() || after == end || *after != '\n' || pid <= 0) return std::nullopt;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return std::nullopt;
  return pid;
}

int open_lock_file(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  // Another user's lock file: it is locked all the same, with no pid written into it.
  if (descriptor < 0 && errno == EACCES)
    return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  return descriptor;
}

std::string errno_text() { return std::strerror(errno); }

// A few rounds are enough: each is lost only to a holder that let go during it.
constexpr int kAttempts = 8;

}  // namespace

LockAttempt take_file_lock(const std::string& path) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const int descriptor = open_lock_file(path);
    if (descriptor < 0) return LockUnavailable{errno_text()};
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
      ::close(descriptor);
      return LockUnavailable{"not a regular file"};
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (error == EWOULDBLOCK) {
        LockHeldElsewhere held{pid_in(descriptor)};
        ::close(descriptor);
        return held;
      }
      ::close(descriptor);
      return LockUnavailable{std::strerror(error)};
    }
    if (!still_at_path(descriptor, path)) {
      ::close(descriptor);
      continue;
    }
    write_pid(descriptor);
    auto* file = new HeldLockFile;
    file->path = path;
    file->descriptor = descriptor;
    publish(file);
    return FileLock(file);
  }
  return LockUnavailable{"the lock file was replaced each time it was locked"};
}

FileLock::FileLock(FileLock&& other) noexcept : held_(other.held_) { other.held_ = nullptr; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    let_go();
    held_ = other.held_;
    other.held_ = nullptr;
  }
  return *this;
}

FileLock::~FileLock() { let_go(); }

const std::string& FileLock::path() const {
  assert(held_ != nullptr && "the path of a lock moved from");
  return held_->path;
}

void FileLock::let_go() {
  if (held_ == nullptr) return;
  if (held_->held.exchange(false)) remove_if_still_locked(*held_);
  ::close(held_->descriptor);
  held_ = nullptr;
}

}  // namespace platform
