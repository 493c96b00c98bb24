// Files on a POSIX file system.
#include "platform/os/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace platform {

std::string file_layer_name(std::string_view name) {
  return std::string(name.substr(0, kMaxFileNameChars));
}

namespace {

// The system's text for the failure errno tells of.
std::string errno_text() { return std::strerror(errno); }

class PosixFile : public RawFile {
 public:
  // latest_error is the opening file system's, which lives to the end of the process.
  PosixFile(int descriptor, std::string& latest_error)
      : descriptor_(descriptor), latest_error_(latest_error) {}
  ~PosixFile() override {
    if (syncing_.joinable()) syncing_.join();
    if (descriptor_ >= 0) ::close(descriptor_);
  }

  std::size_t read(void* buffer, std::size_t count) override {
    std::size_t total = 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (total < count) {
      const ssize_t got = ::read(descriptor_, bytes + total, count - total);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        note_failure();
        return total;
      }
      if (got == 0) break;
      total += static_cast<std::size_t>(got);
    }
    return total;
  }

  bool write(const void* data, std::size_t count) override {
    std::size_t total = 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (total < count) {
      const ssize_t put = ::write(descriptor_, bytes + total, count - total);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        if (put == 0) errno = ENOSPC;
        note_failure();
        return false;
      }
      total += static_cast<std::size_t>(put);
    }
    return true;
  }

  bool seek(std::uint64_t position) override {
    if (::lseek(descriptor_, static_cast<off_t>(position), SEEK_SET) < 0) {
      note_failure();
      return false;
    }
    return true;
  }

  bool sync() override {
    if (::fsync(descriptor_) != 0) {
      note_failure();
      return false;
    }
    return true;
  }

  // On a thread of its own: the wait for the disk is the longest part of a small file's save.
  void start_sync() override {
    sync_error_ = 0;
    syncing_ = std::thread([this] {
      if (::fsync(descriptor_) != 0) sync_error_ = errno;
    });
  }

  bool finish_sync() override {
    syncing_.join();
    if (sync_error_ == 0) return true;
    // The failure is noted on the caller's thread, which reads it.
    errno = sync_error_;
    note_failure();
    return false;
  }

  bool close() override {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0) {
      note_failure();
      return false;
    }
    return true;
  }

 private:
  void note_failure() { latest_error_ = errno_text(); }

  int descriptor_;
  std::string& latest_error_;
  std::thread syncing_;
  int sync_error_ = 0;  // of the sync on syncing_, read after the join
};

class PosixFileSystem : public FileSystem {
 public:
  std::vector<std::string> files_differing_in_case(const std::string& name) override {
    const std::string directory(directory_part(name));
    const std::string_view last_part = std::string_view(name).substr(directory.size());
    std::vector<std::string> found;
    DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) return found;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string_view entry_name = entry->d_name;
      if (entry_name == last_part || !same_name_ignoring_case(entry_name, last_part)) continue;
      const std::string path = directory + std::string(entry_name);
      if (find_file(path)) found.push_back(path);
    }
    ::closedir(listing);
    std::sort(found.begin(), found.end());
    return found;
  }

  bool find_file(const std::string& name) override {
    struct stat status;
    if (::stat(name.c_str(), &status) != 0) return false;
    return !S_ISDIR(status.st_mode);
  }

  bool directory_exists(const std::string& name) override {
    struct stat status;
    return ::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  }

  bool is_read_only(const std::string& name) override {
    struct stat status;
    if (::stat(name.c_str(), &status) != 0) return false;
    if (::access(name.c_str(), W_OK) != 0) {
      note_failure();  // EACCES, or EROFS on a read-only file system
      return true;
    }
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      errno = EACCES;
      note_failure();
      return true;
    }
    return false;
  }

  std::unique_ptr<RawFile> open(const std::string& name, OpenMode mode) override {
    const int flags = (mode == OpenMode::read ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    return open_with(name, flags, 0);
  }

  std::unique_ptr<RawFile> create(const std::string& name) override {
    return open_with(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }

  bool rename(const std::string& from, const std::string& to) override {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      note_failure();
      return false;
    }
    sync_directory_of(to);
    return true;
  }

  bool remove(const std::string& name) override {
    if (::unlink(name.c_str()) != 0) {
      note_failure();
      return false;
    }
    return true;
  }

  std::string last_error() const override { return latest_error_; }

 private:
  void note_failure() { latest_error_ = errno_text(); }

  std::unique_ptr<RawFile> open_with(const std::string& name, int flags, mode_t mode) {
    const int descriptor = ::open(name.c_str(), flags, mode);
    if (descriptor < 0) {
      note_failure();
      return nullptr;
    }
    // A directory opens for reading on POSIX; as a job file it is no file at all.
    struct stat status;
    if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
      ::close(descriptor);
      errno = EISDIR;
      note_failure();
      return nullptr;
    }
    return std::make_unique<PosixFile>(descriptor, latest_error_);
  }

  // A rename is durable only once the directory entry is on the disk too.
  static void sync_directory_of(const std::string& name) {
    const std::string_view part = directory_part(name);
    const std::string directory = part.empty() ? "." : std::string(part);
    const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
  }

  // The latest failure of any file operation; the program has one thread of file work.
  std::string latest_error_ = "no error";
};

// A test's or a fault-injecting build's file system in place of the real one. File-scope
// because the process has one file system, which every file operation reaches through
// file_system().
FileSystem* replacement_file_system = nullptr;

}  // namespace

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view directory_part(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
}

FileSystem& file_system() {
  static PosixFileSystem posix_file_system;
  return replacement_file_system ? *replacement_file_system : posix_file_system;
}

void set_file_system(FileSystem* replacement) { replacement_file_system = replacement; }

}  // namespace platform
