/*
 * Keeps bytes in a file reached only through its descriptor, so the system frees the space at the
 * last close. create has to succeed before the other calls; append then writes at size_ and
 * read_at at the offset it is given, so neither depends on a file position. Both loop until the
 * whole count is moved, and nullopt means success.
 */
#include "platform/os/scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace platform {

namespace {

// The system's reason, or the one a call that did nothing and set none stands for.
FileFailure failure_now(std::string file, std::string action, const char* without_reason = "") {
  return {std::move(file), std::move(action), errno != 0 ? std::strerror(errno) : without_reason};
}

}  // namespace

ScratchFile::~ScratchFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::optional<FileFailure> ScratchFile::create(const std::string& directory) {
  const std::string place = directory.empty() ? std::string(".") : directory;
  descriptor_ = ::open(place.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (descriptor_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a named one, its name removed at once.
    std::string name = place + "/.lyapunov-scratch-XXXXXX";
    // mkostemp writes the chosen name over the X's, so it needs a writable copy ending in a null
    // byte.
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    descriptor_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor_ >= 0) ::unlink(pattern.data());
  }
  if (descriptor_ < 0) {
    return failure_now(place, "cannot create a scratch file in it");
  }
  return std::nullopt;
}

std::optional<FileFailure> ScratchFile::append(const void* data, std::size_t count) {
  const auto* bytes = static_cast<const char*>(data);
  while (count > 0) {
    // A call that returns 0 sets no errno; a stale value would be reported as the reason.
    errno = 0;
    const ssize_t written = ::pwrite(descriptor_, bytes, count, static_cast<off_t>(size_));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return failure_now("", "cannot write the scratch file", "nothing written");
    // A write may be partial: with size_ 100 and count 10, 6 bytes written leave 4 for offset 106.
    bytes += written;
    count -= static_cast<std::size_t>(written);
    size_ += static_cast<std::uint64_t>(written);
  }
  return std::nullopt;
}

std::optional<FileFailure> ScratchFile::read_at(std::uint64_t offset, void* buffer,
                                                std::size_t count) {
  auto* bytes = static_cast<char*>(buffer);
  while (count > 0) {
    errno = 0;
    const ssize_t got = ::pread(descriptor_, bytes, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // On failure the buffer may already hold the first part of the range.
    if (got <= 0) return failure_now("", "cannot read the scratch file", "it ends early");
    bytes += got;
    offset += static_cast<std::uint64_t>(got);
    count -= static_cast<std::size_t>(got);
  }
  return std::nullopt;
}

}  // namespace platform
