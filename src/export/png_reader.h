// A PNG file as PngWriter writes it, read back through a platform file: its text chunks, and its
// 8-bit RGB rows one at a time, so that no picture is ever held whole.
#pragma once

#include <png.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/png_writer.h"
#include "platform/os/file_failure.h"
#include "platform/os/files.h"

// The text chunks before the image data, where PngWriter puts them; the reading stops at the
// image data, so that a big picture costs no more than a small one. nullopt when PngReader's open
// fails: the file is missing, not an 8-bit RGB PNG, or broken before its image data.
std::optional<std::vector<PngText>> read_png_texts(const std::string& path);

class PngReader {
 public:
  PngReader() = default;
  ~PngReader();
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  // Reads the header and the chunks up to the image data. False, with failure() telling why,
  // when the file cannot be opened, is not a PNG, is broken or cut short, or holds pixels other
  // than 8-bit RGB without interlacing.
  bool open(const std::string& path);
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  const std::vector<PngText>& texts() const { return texts_; }
  // The next row, 3 * width bytes, top row first. After the last row the rest of the file is
  // checked, so that a file cut short anywhere fails here at the latest.
  bool read_row(std::uint8_t* rgb);

  // "cannot open" and the system's reason, "is cut short", or libpng's message; without the
  // file's name, which only the caller knows.
  const std::optional<platform::FileFailure>& failure() const { return failure_; }

 private:
  static void on_read(png_structp png, png_bytep data, png_size_t length);
  [[noreturn]] static void on_error(png_structp png, png_const_charp message);
  static void on_warning(png_structp png, png_const_charp message);
  bool read_header();
  bool read_next_row(std::uint8_t* rgb);
  bool fail(platform::FileFailure failure);

  std::unique_ptr<platform::RawFile> file_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t rows_read_ = 0;
  std::vector<PngText> texts_;
  std::optional<platform::FileFailure> failure_;
};
