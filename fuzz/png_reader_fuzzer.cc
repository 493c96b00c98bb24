// The PNG reader over any bytes. A file it takes is read row by row to the end; a small one read
// whole is written again with the PNG writer and read back, which must give the same size, rows
// and text values, and read_png_texts must agree with the reader on every file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "export/png_reader.h"
#include "export/png_writer.h"
#include "fuzz_check.h"
#include "support/memory_file_system.h"

namespace {

// Larger pictures are read in part only: a round trip of millions of pixels would make the
// fuzzer slow without reaching more of the reader.
constexpr std::uint64_t kLargestRoundTripPixels = 1 << 16;

bool read_all(PngReader& reader, std::vector<std::uint8_t>& pixels) {
  const std::size_t row_bytes = std::size_t{reader.width()} * 3;
  pixels.resize(row_bytes * reader.height());
  for (std::uint32_t y = 0; y < reader.height(); ++y) {
    if (!reader.read_row(&pixels[y * row_bytes])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing_support::MemoryFileSystem files;
  files.add_file("in.png", std::string(reinterpret_cast<const char*>(data), size));
  PngReader reader;
  const bool opened = reader.open("in.png");
  const auto texts = read_png_texts("in.png");
  if (!opened) {
    FUZZ_CHECK(reader.failure().has_value());
    FUZZ_CHECK(!texts.has_value());
    return 0;
  }
  FUZZ_CHECK(texts.has_value() && *texts == reader.texts());
  FUZZ_CHECK(reader.width() >= 1 && reader.width() <= 65535);
  FUZZ_CHECK(reader.height() >= 1 && reader.height() <= 65535);
  if (std::uint64_t{reader.width()} * reader.height() > kLargestRoundTripPixels) {
    std::vector<std::uint8_t> row(std::size_t{reader.width()} * 3);
    for (std::uint32_t y = 0; y < reader.height() && y < 4; ++y) {
      if (!reader.read_row(row.data())) break;
    }
    return 0;
  }
  std::vector<std::uint8_t> pixels;
  if (!read_all(reader, pixels)) {
    FUZZ_CHECK(reader.failure().has_value());
    return 0;
  }

  const std::size_t row_bytes = std::size_t{reader.width()} * 3;
  {
    const auto file = files.create("copy.png");
    FUZZ_CHECK(file != nullptr);
    PngWriter writer(*file);
    // libpng refuses some keywords that it reads (an empty one after its clean-up of spaces).
    if (!writer.start(reader.width(), reader.height(), reader.texts())) return 0;
    for (std::uint32_t y = 0; y < reader.height(); ++y) {
      FUZZ_CHECK(writer.write_row(&pixels[y * row_bytes]));
    }
    FUZZ_CHECK(writer.finish());
    FUZZ_CHECK(file->close());
  }
  PngReader copy;
  FUZZ_CHECK(copy.open("copy.png"));
  FUZZ_CHECK(copy.width() == reader.width() && copy.height() == reader.height());
  // The writer cleans keywords up as libpng does (spaces, unprintable characters): only the
  // values must come back as they were.
  FUZZ_CHECK(copy.texts().size() == reader.texts().size());
  for (std::size_t i = 0; i < copy.texts().size(); ++i) {
    FUZZ_CHECK(copy.texts()[i].value == reader.texts()[i].value);
  }
  std::vector<std::uint8_t> copied;
  FUZZ_CHECK(read_all(copy, copied));
  FUZZ_CHECK(copied == pixels);
  return 0;
}
