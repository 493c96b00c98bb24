// A file held in memory: what PngWriter writes for a response, without touching the disk.
#pragma once

#include <cstring>
#include <string>

#include "platform/os/files.h"

class MemoryFile : public platform::RawFile {
 public:
  std::size_t read(void*, std::size_t) override { return 0; }
  bool write(const void* data, std::size_t count) override {
    bytes_.append(static_cast<const char*>(data), count);
    return true;
  }
  bool seek(std::uint64_t) override { return false; }
  bool sync() override { return true; }
  bool close() override { return true; }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};
