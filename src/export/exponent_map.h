// An exponent map: an OpenEXR file of one 32-bit float channel L, the base-2 Lyapunov exponent
// of each pixel as the engine returns it, top row first, with the job's values in string
// attributes. Written and read row by row, so that no map is ever held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/export_options.h"
#include "export/png_writer.h"
#include "platform/os/file_failure.h"
#include "platform/os/files.h"

// Attribute names are "lyapunov " and the key (the PNG texts' keys).
inline constexpr const char* kMapAttributePrefix = "lyapunov ";
inline constexpr const char* kMapChannel = "L";

// The keys a map holds and a reader relies on, in the order the PNG texts give them.
const std::vector<std::string>& exponent_map_keys();

class ExponentMapWriter {
 public:
  explicit ExponentMapWriter(platform::RawFile& file);
  ~ExponentMapWriter();
  ExponentMapWriter(const ExponentMapWriter&) = delete;
  ExponentMapWriter& operator=(const ExponentMapWriter&) = delete;

  // The header with the texts as attributes. Each call returns false once anything has
  // failed; failure() then tells why.
  bool start(PictureSize size, const std::vector<PngText>& texts);
  // One row of width exponents, top row first.
  bool write_row(const float* exponents);
  // After the last row: the offsets of the rows, all handed to the file.
  bool finish();

  // Without the file's name, which only the caller knows.
  const std::optional<platform::FileFailure>& failure() const { return failure_; }

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
  std::optional<platform::FileFailure> failure_;
};

class ExponentMapReader {
 public:
  ExponentMapReader();
  ~ExponentMapReader();
  ExponentMapReader(const ExponentMapReader&) = delete;
  ExponentMapReader& operator=(const ExponentMapReader&) = delete;

  // Opens a map and checks its header; the failure (without the file's name) says why the
  // file is not an exponent map.
  std::optional<platform::FileFailure> open_file(const std::string& path);
  // The same of a map held in memory, which must outlive the reader.
  std::optional<platform::FileFailure> open_memory(const char* data, std::size_t size_bytes);

  PictureSize size() const { return size_; }
  // The attributes of exponent_map_keys(), in that order, the prefix left off the names.
  const std::vector<PngText>& texts() const { return texts_; }
  // Row y's width exponents. Rows are best read in order, top first: each chunk of rows the file
  // stores together is decoded once, when its first row is read, and kept until the next.
  std::optional<platform::FileFailure> read_row(std::uint32_t y, float* exponents);

 private:
  class Impl;
  std::optional<platform::FileFailure> start_reading(const char* file_name);
  std::unique_ptr<Impl> impl_;
  PictureSize size_;
  std::vector<PngText> texts_;
};
