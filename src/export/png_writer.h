// A PNG file of 8-bit RGB rows, written row by row through a platform file as the rows come,
// so that no picture is ever held whole.
#pragma once

#include <png.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/file_failure.h"
#include "platform/os/files.h"

struct PngText {
  std::string key;
  std::string value;
  friend bool operator==(const PngText&, const PngText&) = default;
};

class PngWriter {
 public:
  explicit PngWriter(platform::RawFile& file);
  ~PngWriter();
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  // The header, square pixels and the text chunks. Each call returns false once anything has
  // failed; failure() then tells why.
  bool start(std::uint32_t width, std::uint32_t height, const std::vector<PngText>& texts);
  // One row of 3 * width bytes, red, green, blue per pixel, top row first.
  bool write_row(const std::uint8_t* rgb);
  // After the last row: the end of the image and of the file, all handed to the file.
  bool finish();

  // "cannot write" and the system's reason when the file refused bytes, else libpng's message;
  // without the file's name, which only the caller knows.
  const std::optional<platform::FileFailure>& failure() const { return failure_; }

 private:
  static void on_write(png_structp png, png_bytep data, png_size_t length);
  static void on_flush(png_structp png);
  [[noreturn]] static void on_error(png_structp png, png_const_charp message);
  static void on_warning(png_structp png, png_const_charp message);
  bool write_header(std::uint32_t width, std::uint32_t height, png_text* chunks, int chunk_count);
  bool ok() const { return png_ != nullptr && !failure_; }

  platform::RawFile& file_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::optional<platform::FileFailure> failure_;
};
