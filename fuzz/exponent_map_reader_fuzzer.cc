// The exponent-map reader over any bytes. A file it takes as a map is read row by row to the end;
// one read whole is written again with the map writer and read back, which must give the same
// size, texts and exponents bit for bit.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "export/exponent_map.h"
#include "fuzz_check.h"
#include "support/memory_file_system.h"

namespace {

// Larger maps are read, but not rewritten: a round trip of millions of pixels would make the
// fuzzer slow without reaching more of the reader.
constexpr std::uint64_t kLargestRoundTripPixels = 1 << 16;

bool read_all(ExponentMapReader& map, std::vector<float>& exponents) {
  const PictureSize size = map.size();
  FUZZ_CHECK(size.width >= 1 && size.width <= kLargestSide);
  FUZZ_CHECK(size.height >= 1 && size.height <= kLargestSide);
  std::vector<float> row(size.width);
  for (std::uint32_t y = 0; y < size.height; ++y) {
    if (map.read_row(y, row.data())) return false;
    exponents.insert(exponents.end(), row.begin(), row.end());
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ExponentMapReader map;
  if (map.open_memory(reinterpret_cast<const char*>(data), size)) return 0;
  const PictureSize picture = map.size();
  if (std::uint64_t{picture.width} * picture.height > kLargestRoundTripPixels) {
    std::vector<float> row(picture.width);
    for (std::uint32_t y = 0; y < picture.height && y < 4; ++y) {
      if (map.read_row(y, row.data())) break;
    }
    return 0;
  }
  std::vector<float> exponents;
  if (!read_all(map, exponents)) return 0;

  testing_support::MemoryFileSystem files;
  std::string written;
  {
    const auto file = files.create("map.exr");
    FUZZ_CHECK(file != nullptr);
    ExponentMapWriter writer(*file);
    FUZZ_CHECK(writer.start(picture, map.texts()));
    for (std::uint32_t y = 0; y < picture.height; ++y) {
      FUZZ_CHECK(writer.write_row(&exponents[std::size_t{y} * picture.width]));
    }
    FUZZ_CHECK(writer.finish());
    FUZZ_CHECK(file->close());
  }
  written = files.contents("map.exr");
  ExponentMapReader again;
  FUZZ_CHECK(!again.open_memory(written.data(), written.size()));
  FUZZ_CHECK(again.size().width == picture.width && again.size().height == picture.height);
  FUZZ_CHECK(again.texts().size() == map.texts().size());
  for (std::size_t i = 0; i < map.texts().size(); ++i) {
    FUZZ_CHECK(again.texts()[i].key == map.texts()[i].key);
    FUZZ_CHECK(again.texts()[i].value == map.texts()[i].value);
  }
  std::vector<float> read_again;
  FUZZ_CHECK(read_all(again, read_again));
  FUZZ_CHECK(std::memcmp(read_again.data(), exponents.data(), sizeof(float) * exponents.size()) ==
             0);
  return 0;
}
