// A lock that one process at a time holds through a small file: the system's lock on an open
// file (flock), which ends with the process however it ends, a kill -9 or a crash included, so
// that no lock outlives its holder. The holder's pid is written into the file for the message
// of whoever finds it held; the file is removed again when the lock is let go, at the latest by
// the program-end hooks.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace platform {

struct HeldLockFile;

class FileLock {
 public:
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // Removes the file (when it is still the one locked), then lets go of the lock.
  ~FileLock();

  // Made by take_file_lock alone, the only one that knows a HeldLockFile.
  explicit FileLock(HeldLockFile* held) : held_(held) {}

  const std::string& path() const;

 private:
  void let_go();

  HeldLockFile* held_;  // nullptr once moved from
};

// Another process holds the lock: its pid as that process wrote it into the file, when the file
// held one.
struct LockHeldElsewhere {
  std::optional<long> holder_pid;
};
// The lock file cannot be made or locked there (a missing or read-only directory, a directory or
// a symbolic link in its place, a file system without locks): the system's reason.
struct LockUnavailable {
  std::string reason;
};
using LockAttempt = std::variant<FileLock, LockHeldElsewhere, LockUnavailable>;

// Takes the lock of the file at path, made when it is missing, without waiting. Two attempts in
// one process are two holders: the second finds the lock held.
LockAttempt take_file_lock(const std::string& path);

}  // namespace platform
