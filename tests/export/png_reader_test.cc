// The PNG reader against the writer's own files, whole, cut short at every chunk and damaged,
// and against PNG files of the kinds the program never writes.
#include "export/png_reader.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "export/png_writer.h"
#include "support/process.h"

namespace {

using testing_support::TemporaryDirectory;

constexpr std::uint32_t kWidth = 7;
constexpr std::uint32_t kHeight = 5;

// Every byte differs from its neighbours and its channel's bytes elsewhere, so that a swapped
// channel, a skipped pixel or a repeated row shows.
std::vector<std::uint8_t> row_of(std::uint32_t y) {
  std::vector<std::uint8_t> row(kWidth * 3);
  for (std::uint32_t i = 0; i < row.size(); ++i)
    row[i] = static_cast<std::uint8_t>(y * 37 + i * 11);
  return row;
}

const std::vector<PngText> kTexts = {
    {"Software", "lyapunov-export 1.0"},
    {"Comment", "amin 2.5, amax 3.4\nsequence AB"},
    {"Title", std::string(300, 'x')},
};

std::string write_png(const std::string& path) {
  auto file = platform::file_system().create(path);
  EXPECT_TRUE(file != nullptr);
  PngWriter writer(*file);
  EXPECT_TRUE(writer.start(kWidth, kHeight, kTexts));
  for (std::uint32_t y = 0; y < kHeight; ++y) EXPECT_TRUE(writer.write_row(row_of(y).data()));
  EXPECT_TRUE(writer.finish());
  EXPECT_TRUE(file->close());
  return testing_support::read_file(path);
}

// Reads every row; false at the first failure.
bool read_all_rows(PngReader& reader, std::vector<std::vector<std::uint8_t>>& rows) {
  for (std::uint32_t y = 0; y < reader.height(); ++y) {
    rows.emplace_back(std::size_t{reader.width()} * 3);
    if (!reader.read_row(rows.back().data())) return false;
  }
  return true;
}

struct Chunk {
  std::size_t offset;  // of its length field
  std::size_t length;  // of its data
  std::string type;
};

std::vector<Chunk> chunks_of(const std::string& png) {
  std::vector<Chunk> chunks;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(png[at + i]); };
    const std::size_t length = std::size_t{byte(0)} << 24 | std::size_t{byte(1)} << 16 |
                               std::size_t{byte(2)} << 8 | byte(3);
    chunks.push_back({at, length, png.substr(at + 4, 4)});
    at += 12 + length;
  }
  return chunks;
}

TEST(PngReaderTest, ReadsBackWhatTheWriterWrote) {
  TemporaryDirectory directory;
  const std::string path = directory.file("picture.png");
  write_png(path);

  PngReader reader;
  ASSERT_TRUE(reader.open(path)) << reader.failure()->to_text();
  EXPECT_EQ(reader.width(), kWidth);
  EXPECT_EQ(reader.height(), kHeight);
  EXPECT_EQ(reader.texts(), kTexts);
  std::vector<std::vector<std::uint8_t>> rows;
  ASSERT_TRUE(read_all_rows(reader, rows)) << reader.failure()->to_text();
  for (std::uint32_t y = 0; y < kHeight; ++y) EXPECT_EQ(rows[y], row_of(y)) << "row " << y;
  std::vector<std::uint8_t> extra(kWidth * 3);
  EXPECT_FALSE(reader.read_row(extra.data()));
  EXPECT_EQ(reader.failure()->to_text(), "has no more rows");

  EXPECT_EQ(read_png_texts(path), kTexts);
}

TEST(PngReaderTest, RefusesAMissingFileAndOtherFiles) {
  TemporaryDirectory directory;
  testing_support::write_file(directory.file("text.png"), "amin 2.5\r\namax 3.4\r\n");
  testing_support::write_file(directory.file("empty.png"), "");
  const struct {
    const char* name;
    const char* failure;
  } cases[] = {
      {"missing.png", "cannot open: No such file or directory"},
      {"text.png", "Not a PNG file"},
      {"empty.png", "is cut short"},
  };
  for (const auto& c : cases) {
    PngReader reader;
    EXPECT_FALSE(reader.open(directory.file(c.name)));
    ASSERT_TRUE(reader.failure().has_value()) << c.name;
    EXPECT_EQ(reader.failure()->to_text(), c.failure) << c.name;
    EXPECT_EQ(read_png_texts(directory.file(c.name)), std::nullopt) << c.name;
  }
}

// Cut at the start, the middle and the last byte of every chunk, and inside the signature: the
// file fails, at the open or at a row, never reads as whole. Its texts are there exactly when the
// cut leaves the header of the image data, where read_png_texts stops.
TEST(PngReaderTest, AFileCutShortFailsWherePngWriterLeftIt) {
  TemporaryDirectory directory;
  const std::string whole = write_png(directory.file("whole.png"));
  std::vector<std::size_t> cuts = {0, 1, 4, 7, 8};
  std::size_t image_data_header_end = 0;
  for (const Chunk& chunk : chunks_of(whole)) {
    if (chunk.type == "IDAT" && image_data_header_end == 0) {
      image_data_header_end = chunk.offset + 8;
    }
    for (const std::size_t cut : {chunk.offset + 1, chunk.offset + 8 + chunk.length / 2,
                                  chunk.offset + 12 + chunk.length - 1}) {
      cuts.push_back(cut);
    }
  }
  ASSERT_NE(image_data_header_end, 0u);
  ASSERT_EQ(chunks_of(whole).back().type, "IEND");
  for (const std::size_t cut : cuts) {
    SCOPED_TRACE(cut);
    const std::string path = directory.file("cut.png");
    testing_support::write_file(path, whole.substr(0, cut));
    PngReader reader;
    std::vector<std::vector<std::uint8_t>> rows;
    EXPECT_FALSE(reader.open(path) && read_all_rows(reader, rows));
    EXPECT_TRUE(reader.failure().has_value());
    EXPECT_EQ(read_png_texts(path).has_value(), cut >= image_data_header_end);
  }
}

// One byte changed in each chunk's data or check sum fails the file, whatever kind the chunk is
// (a text chunk as well, which libpng would otherwise drop with a warning), naming the chunk.
TEST(PngReaderTest, ADamagedChunkFailsTheFile) {
  TemporaryDirectory directory;
  const std::string whole = write_png(directory.file("whole.png"));
  for (const Chunk& chunk : chunks_of(whole)) {
    for (const std::size_t at : {chunk.offset + 8, chunk.offset + 8 + chunk.length}) {
      if (at == chunk.offset + 8 && chunk.length == 0) continue;
      SCOPED_TRACE(chunk.type + " at " + std::to_string(at));
      std::string damaged = whole;
      damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
      const std::string path = directory.file("damaged.png");
      testing_support::write_file(path, damaged);
      PngReader reader;
      std::vector<std::vector<std::uint8_t>> rows;
      EXPECT_FALSE(reader.open(path) && read_all_rows(reader, rows));
      ASSERT_TRUE(reader.failure().has_value());
      EXPECT_EQ(reader.failure()->to_text().rfind(chunk.type + ": ", 0), 0u)
          << reader.failure()->to_text();
    }
  }
}

// A PNG of a kind PngWriter never writes, made with libpng directly.
struct PngKind {
  const char* name;
  int colour_type;
  int bit_depth;
  int interlace;
  int channels;
};

bool write_kind(FILE* file, const PngKind& kind, png_structp png, png_infop info,
                const std::vector<png_byte>& row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, 4, 3, kind.bit_depth, kind.colour_type, kind.interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
  if (kind.colour_type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 2);
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < 3; ++y) png_write_row(png, row.data());
  png_write_end(png, info);
  return true;
}

bool write_png_of_kind(const std::string& path, const PngKind& kind) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const std::vector<png_byte> row(static_cast<std::size_t>(4 * kind.channels * kind.bit_depth / 8),
                                  1);
  const bool written = write_kind(file, kind, png, info, row);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && written;
}

TEST(PngReaderTest, RefusesPixelsOtherThanEightBitRgb) {
  const PngKind kinds[] = {
      {"grey", PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE, 1},
      {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE, 2},
      {"palette", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, 1},
      {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE, 4},
      {"16-bit RGB", PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_NONE, 3},
      {"interlaced RGB", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7, 3},
  };
  TemporaryDirectory directory;
  const std::string path = directory.file("other.png");
  // The same maker's 8-bit RGB is read, so that a refusal below is the kind's.
  ASSERT_TRUE(write_png_of_kind(path, {"RGB", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, 3}));
  PngReader rgb;
  std::vector<std::vector<std::uint8_t>> rows;
  ASSERT_TRUE(rgb.open(path) && read_all_rows(rgb, rows));
  EXPECT_EQ(rows.back(), std::vector<std::uint8_t>(12, 1));

  for (const PngKind& kind : kinds) {
    ASSERT_TRUE(write_png_of_kind(path, kind)) << kind.name;
    PngReader reader;
    EXPECT_FALSE(reader.open(path)) << kind.name;
    ASSERT_TRUE(reader.failure().has_value()) << kind.name;
    EXPECT_EQ(reader.failure()->to_text(), "is not an 8-bit RGB picture without interlacing")
        << kind.name;
  }
}

}  // namespace
