// An exponent map's exponents as OpenImageIO decodes it, independently of the export's reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "export/export_options.h"
#include "support/process.h"

namespace export_testing {

using testing_support::read_file;
using testing_support::shell_quoted;

template <typename T>
inline T little_endian_at(const std::string& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// The map as OpenImageIO decodes it, rewritten by oiiotool without compression: then each
// scanline is a chunk of its row number, its size and its floats, found by the offset table
// after the header's attributes (each a name, a type name, a size and its bytes).
inline std::vector<float> oiio_exponents(const std::string& map, const std::string& scratch,
                                         PictureSize size) {
  const std::string command =
      "oiiotool " + shell_quoted(map) + " -d float --compression none -o " + shell_quoted(scratch);
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  const std::string bytes = read_file(scratch);
  std::size_t at = 8;
  while (at < bytes.size() && bytes[at] != '\0') {
    at = bytes.find('\0', at) + 1;  // the name
    at = bytes.find('\0', at) + 1;  // the type
    at += 4 + little_endian_at<std::uint32_t>(bytes, at);
  }
  at += 1;
  std::vector<float> exponents(std::size_t{size.width} * size.height);
  for (std::uint32_t y = 0; y < size.height; ++y) {
    const auto chunk = little_endian_at<std::uint64_t>(bytes, at + 8 * std::size_t{y});
    if (chunk + 8 + 4 * std::size_t{size.width} > bytes.size()) {
      ADD_FAILURE() << "row " << y << " is missing";
      return {};
    }
    EXPECT_EQ(little_endian_at<std::int32_t>(bytes, chunk), static_cast<std::int32_t>(y));
    EXPECT_EQ(little_endian_at<std::uint32_t>(bytes, chunk + 4), 4 * size.width);
    std::memcpy(&exponents[std::size_t{y} * size.width], bytes.data() + chunk + 8,
                4 * std::size_t{size.width});
  }
  return exponents;
}

}  // namespace export_testing
