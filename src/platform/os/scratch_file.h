// A file without a name, for data too large to hold in memory: nothing of it is left once it is
// closed or the program ends, however it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/os/file_failure.h"

namespace platform {

class ScratchFile {
 public:
  ScratchFile() = default;
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Creates it in directory ("" for the current one); the failure names the directory.
  std::optional<FileFailure> create(const std::string& directory);
  // Adds count bytes at the end; the failure has no file name, which the caller knows.
  std::optional<FileFailure> append(const void* data, std::size_t count);
  // count bytes from offset, all of which must have been appended.
  std::optional<FileFailure> read_at(std::uint64_t offset, void* buffer, std::size_t count);

 private:
  int descriptor_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace platform
