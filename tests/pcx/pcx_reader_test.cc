// The reader: how it decodes the codes, what it paints of a file cut short or missing, and that a
// saved screen comes back pixel for pixel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pcx/pcx.h"
#include "pcx/pcx_header.h"
#include "pcx_test_helpers.h"
#include "support/failure_text.h"
#include "support/fake_heap.h"
#include "support/memory_file_system.h"
#include "vesa/vesa.h"

namespace {

using namespace pcx_testing;
using testing_support::failure_text;

// Sets the 640 x 480 mode afresh for each test and puts a counting heap and files held in memory
// under the code being tested. Names such as "JOB.pcx" therefore meet MemoryFileSystem and not the
// disk; the ReaderOnDiskTest cases reach the disk because they do without this fixture.
class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(vesa_init(kMode640x480TrueColour)); }

  testing_support::FakeHeap heap;
  testing_support::MemoryFileSystem files;
};

// Plane 0 is red, 1 is green and any other number is blue. Comparing one plane at a time shows
// which of the three plane rows was decoded wrongly.
std::vector<std::uint8_t> plane_of(const std::vector<Rgb>& pixels, int plane) {
  std::vector<std::uint8_t> values;
  for (const Rgb& pixel : pixels) {
    values.push_back(plane == 0 ? pixel.red : plane == 1 ? pixel.green : pixel.blue);
  }
  return values;
}

std::vector<std::uint8_t> filled(int count, std::uint8_t value) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(count), value);
}

// The values stay at BFh or below, so each is a code of its own and the text decodes to exactly
// count pixels. Column 191 holds BFh and column 192 starts again at 00h.
std::string distinct_below_c0(int count) {
  std::string text;
  for (int x = 0; x < count; ++x) text += static_cast<char>(x % 0xC0);
  return text;
}

// The three code strings are stored one behind the other, so a plane that takes a byte too many or
// too few also spoils the planes after it. Each list of expected values has x2 - x1 + 1 entries.
struct DecodeCase {
  const char* name;
  std::uint16_t x1, x2;          // one row, y = 0
  std::string red, green, blue;  // the codes of the three plane rows
  std::vector<std::uint8_t> red_values, green_values, blue_values;
};

TEST_F(ReaderTest, CodesFillExactlyOnePlaneRowEach) {
  std::vector<std::uint8_t> red_630;
  for (int x = 0; x < 630; ++x) red_630.push_back(static_cast<std::uint8_t>(x % 0xC0));
  // The run FFh 33h behind the 630 single bytes asks for 63 pixels. Ten fit into columns 630 to
  // 639 and the other 53 are dropped.
  red_630.resize(640, 0x33);
  // Ten runs of 63 make 630 pixels and CAh adds a run of 10, which fills the 640 columns exactly.
  const std::string zero_row = repeated(10, bytes({0xFF, 0x00})) + bytes({0xCA, 0x00});

  // A code above C0h is a run whose length is the code less C0h. C0h itself would be a run of
  // nothing and counts as a pixel value, so C0h C2h 02h gives C0h, 02h, 02h. In the three-pixel
  // row, 0Bh C5h 0Ch gives one 0Bh and two of the five 0Ch; the other three must not run on into
  // blue.
  const DecodeCase cases[] = {
      {"ten FFh 00h and CAh 00h take 22 bytes", 0, 639, zero_row,
       repeated(10, bytes({0xFF, 0x11})) + bytes({0xCA, 0x11}),
       repeated(10, bytes({0xFF, 0x22})) + bytes({0xCA, 0x22}), filled(640, 0x00),
       filled(640, 0x11), filled(640, 0x22)},
      {"C1h 07h and 07h are the same", 100, 101, bytes({0xC1, 0x07, 0x07}),
       bytes({0x07, 0xC1, 0x07}), bytes({0xC2, 0x07}), filled(2, 0x07), filled(2, 0x07),
       filled(2, 0x07)},
      {"C0h is one pixel byte",
       7,
       9,
       bytes({0xC0, 0x01, 0xC0}),
       bytes({0xC0, 0xC2, 0x02}),
       bytes({0xC3, 0xC0}),
       {0xC0, 0x01, 0xC0},
       {0xC0, 0x02, 0x02},
       filled(3, 0xC0)},
      {"a run from column 630 is cut at the row's end", 0, 639,
       distinct_below_c0(630) + bytes({0xFF, 0x33}), zero_row,
       bytes({0xFF, 0x44}) + repeated(9, bytes({0xFF, 0x44})) + bytes({0xCA, 0x44}), red_630,
       filled(640, 0x00), filled(640, 0x44)},
      {"a run longer than a narrow row",
       600,
       602,
       bytes({0xFF, 0x0A}),
       bytes({0x0B, 0xC5, 0x0C}),
       bytes({0xC1, 0xD0, 0xC2, 0x0D}),
       filled(3, 0x0A),
       {0x0B, 0x0C, 0x0C},
       {0xD0, 0x0D, 0x0D}},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
    // One more byte behind the codes, which a reader that takes too much would paint.
    files.add_file("ROW.pcx", full_screen_header() + c.red + c.green + c.blue + bytes({0x99}));
    pcx_load(c.x1, 0, c.x2, 0, "ROW.pcx");
    const std::vector<Rgb> row = read_screen({c.x1, 0, c.x2, 0});
    EXPECT_EQ(plane_of(row, 0), c.red_values);
    EXPECT_EQ(plane_of(row, 1), c.green_values);
    EXPECT_EQ(plane_of(row, 2), c.blue_values);
    // Setting the mode in each round leaves the screen black, so a colour in row 1 could come only
    // from this load.
    EXPECT_EQ(pixel_at(c.x1, 1), Rgb{}) << "only the rectangle is painted";
  }
}

// The size painted comes from the rectangle, whatever the 128 header bytes hold. A header that
// does not match is reported in the return value, but the picture is painted all the same.
TEST_F(ReaderTest, HeaderNeverChangesWhatIsPainted) {
  // Red is C2h 10h, two pixels of 10h; green is 20h and C1h E0h; blue is C1h F1h and 00h. Read
  // across the planes, that is (10h, 20h, F1h) and (10h, E0h, 00h).
  const std::string data = bytes({0xC2, 0x10, 0x20, 0xC1, 0xE0, 0xC1, 0xF1, 0x00});
  const std::vector<Rgb> expected = {{0x10, 0x20, 0xF1}, {0x10, 0xE0, 0x00}};
  const std::string headers[] = {full_screen_header(), std::string(128, '\xFF'),
                                 std::string(128, '\0')};
  for (const std::string& header : headers) {
    ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
    files.add_file("TWO.pcx", header + data);
    const auto problem = pcx_load(50, 60, 51, 60, "TWO.pcx");
    EXPECT_EQ(read_screen({50, 60, 51, 60}), expected);
    EXPECT_NE(failure_text(problem), "") << "the header does not describe a 2 x 1 picture";
  }
}

TEST_F(ReaderTest, SavedScreenComesBackPixelForPixel) {
  // The whole screen, a part with an odd width of 301 pixels, and the last pixel of the screen
  // alone.
  const Rect rects[] = {kFullScreen, {13, 17, 313, 100}, {639, 479, 639, 479}};
  for (const Rect& rect : rects) {
    SCOPED_TRACE(testing::Message()
                 << rect.x1 << "," << rect.y1 << "-" << rect.x2 << "," << rect.y2);
    ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
    paint(kFullScreen, fixture_colour);
    // The pixels have to be read before the save, which leaves its row marks on the screen.
    const std::vector<Rgb> before = read_screen(rect);
    ASSERT_EQ(failure_text(pcx_save(rect.x1, rect.y1, rect.x2, rect.y2, "JOB.pcx")), "");

    // Setting the mode again wipes the picture, so the pixels compared below must have come from
    // the file.
    ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
    pcx_load(rect.x1, rect.y1, rect.x2, rect.y2, "JOB.pcx");
    EXPECT_EQ(read_screen(rect), before) << "the row marks must not be in the file";
    EXPECT_EQ(heap.outstanding_blocks(), 0u);
  }
}

// The corners are inclusive, so header_of(799, 599) describes 800 x 600 pixels.
std::string header_of(std::uint16_t x2, std::uint16_t y2) {
  const auto header = pcx_header_bytes(pcx_header_for(0, 0, x2, y2));
  return std::string(header.begin(), header.end());
}

TEST_F(ReaderTest, TellsWhyThePicturePaintedMayNotBeTheOneSaved) {
  files.add_directory("DIR.pcx");
  struct Case {
    const char* name;
    const char* file;  // nullptr: no such file
    std::string contents;
    std::string problem;
  };
  const Case cases[] = {
      {"a whole-screen picture", "JOB.pcx", full_screen_header(), ""},
      {"no file", nullptr, "", "JOB.pcx: cannot open: No such file or directory"},
      {"a directory in its place", "DIR.pcx", "", "DIR.pcx: cannot open: Is a directory"},
      {"another size", "JOB.pcx", header_of(799, 599),
       "JOB.pcx: is a picture of 800 x 600 pixels, not 640 x 480"},
      {"a narrower one", "JOB.pcx", header_of(639, 199) + std::string(5000, '\x11'),
       "JOB.pcx: is a picture of 640 x 200 pixels, not 640 x 480"},
      {"an empty file", "JOB.pcx", "", "JOB.pcx: holds no whole picture header"},
      {"a header cut short", "JOB.pcx", full_screen_header().substr(0, 127),
       "JOB.pcx: holds no whole picture header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away the picture of the round before; otherwise the "no file" case would find it and
    // load it.
    files.remove("JOB.pcx");
    // The test for nullptr must come first, as a std::string cannot be made from a null pointer.
    if (c.file != nullptr && std::string(c.file) == "JOB.pcx")
      files.add_file("JOB.pcx", c.contents);
    EXPECT_EQ(failure_text(pcx_load(0, 0, 639, 479, c.file != nullptr ? c.file : "JOB.pcx")),
              c.problem);
  }
}

TEST_F(ReaderTest, ReadOnlyPictureIsStillRead) {
  vesa_put_pixel(0, 0, 1, 2, 3);
  pcx_save(0, 0, 0, 0, "JOB.pcx");
  const std::string saved = files.contents("JOB.pcx");
  files.make_read_only("JOB.pcx");
  ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
  // The log already holds the operations of the save. Remembering its length here lets the check
  // below look at those of the load alone.
  const std::size_t earlier_operations = files.log().size();

  const auto problem = pcx_load(0, 0, 0, 0, "JOB.pcx");

  EXPECT_EQ(pixel_at(0, 0), (Rgb{1, 2, 3}));
  EXPECT_EQ(failure_text(problem), "");
  const std::vector<std::string> operations(
      files.log().begin() + static_cast<std::ptrdiff_t>(earlier_operations), files.log().end());
  // The load first asks for reading and writing, is refused, and opens the file again for reading.
  // The refused attempt is logged but has no close of its own.
  EXPECT_EQ(operations, (std::vector<std::string>{"open read_write JOB.pcx", "open read JOB.pcx",
                                                  "close JOB.pcx"}));
  EXPECT_EQ(files.contents("JOB.pcx"), saved);
}

// A file that cannot be opened ends the load before anything is painted. An empty file is
// different: it opens, and the rectangle turns black.
TEST_F(ReaderTest, MissingPictureLeavesTheScreenAsItIs) {
  paint(kFullScreen, fixture_colour);
  const std::vector<Rgb> before = read_screen(kFullScreen);
  pcx_load(0, 0, 639, 479, "NONE.pcx");
  EXPECT_EQ(read_screen(kFullScreen), before);
  EXPECT_EQ(heap.outstanding_blocks(), 0u);
}

// Bytes past the end of the file count as 00h, so the whole rectangle of 4 x 3 pixels is painted
// even when the codes run out.
TEST_F(ReaderTest, PictureCutShortIsBlackWhereTheFileEnds) {
  const Rect rect{0, 0, 3, 2};
  const std::string first_row = bytes({0xC4, 0x21, 0xC4, 0x22, 0xC4, 0x23});
  struct Case {
    const char* name;
    std::string file;
    std::vector<Rgb> expected;
  };
  std::vector<Rgb> first_row_only(12, Rgb{});
  for (std::size_t x = 0; x < 4; ++x) first_row_only[x] = {0x21, 0x22, 0x23};
  std::vector<Rgb> half_code = first_row_only;
  // In row 1, C4h is a run of four whose value lies past the end and so reads as 00h. The result
  // is the same black as for a file that ends after the first row.
  for (std::size_t x = 0; x < 4; ++x) half_code[4 + x].red = 0x00;  // a run code without its value
  const Case cases[] = {
      {"empty file", "", std::vector<Rgb>(12, Rgb{})},
      {"header only", full_screen_header(), std::vector<Rgb>(12, Rgb{})},
      {"first row only", full_screen_header() + first_row, first_row_only},
      {"ends inside a code", full_screen_header() + first_row + bytes({0xC4}), half_code},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
    // A colour other than black tells pixels painted black from pixels left alone; column 4, just
    // outside the rectangle, must keep it.
    paint(kFullScreen, [](int, int) { return Rgb{0x80, 0x90, 0xA0}; });
    files.add_file("CUT.pcx", c.file);
    pcx_load(rect.x1, rect.y1, rect.x2, rect.y2, "CUT.pcx");
    EXPECT_EQ(read_screen(rect), c.expected);
    EXPECT_EQ(pixel_at(4, 0), (Rgb{0x80, 0x90, 0xA0}));
  }
}

TEST_F(ReaderTest, PictureCutShortAfterAWholeBlockGetsZerosNotTheOldBlockAgain) {
  // One block of single bytes 55h is 32 rows of 3 × 640 plane bytes; the file ends there.
  files.add_file("CUT.pcx", full_screen_header() + std::string(61440, '\x55'));
  paint(kFullScreen, [](int, int) { return Rgb{0x80, 0x90, 0xA0}; });
  pcx_load(0, 0, 639, 479, "CUT.pcx");
  const std::vector<Rgb> screen = read_screen(kFullScreen);
  // read_screen goes row by row, so row 32 begins at index 32 * 640 = 20480. The 448 rows from
  // there on get zeros.
  const auto first_rows_end = screen.begin() + 32 * 640;
  EXPECT_EQ(std::vector<Rgb>(screen.begin(), first_rows_end),
            std::vector<Rgb>(32 * 640, Rgb{0x55, 0x55, 0x55}));
  EXPECT_EQ(std::vector<Rgb>(first_rows_end, screen.end()),
            std::vector<Rgb>(448 * 640, Rgb{0, 0, 0}));
}

TEST_F(ReaderTest, HeapRefusingTheBufferEndsTheProgram) {
  files.add_file("JOB.pcx", full_screen_header());
  heap.refuse_blocks_of(61440);
  // The statement runs in a child process, so the exit with code 203 does not end the test
  // program. The output is flushed before dup2, or text still waiting in stdout would end up in
  // the error stream that is matched against the message.
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);  // the fault message goes to the console, which is standard output
        pcx_load(0, 0, 639, 479, "JOB.pcx");
      },
      ::testing::ExitedWithCode(203), "Runtime error 203 at ");
}

// On Linux a directory can be opened for reading, and only the read fails. It must be treated like
// a missing file, not like an empty one, which would paint the screen black.
TEST(ReaderOnDiskTest, DirectoryInThePictureFilesPlaceLeavesTheScreenAsItIs) {
  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.ok());
  ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
  std::filesystem::create_directory(scratch.file("JOB.pcx"));
  paint(kFullScreen, fixture_colour);
  const std::vector<Rgb> before = read_screen(kFullScreen);
  pcx_load(0, 0, 639, 479, scratch.file("JOB.pcx"));
  EXPECT_EQ(read_screen(kFullScreen), before);
}

// The same round trip as in memory, but through the real file system and the real heap.
TEST(ReaderOnDiskTest, PictureWrittenToDiskIsReadBack) {
  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.ok());
  ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
  paint(kFullScreen, fixture_colour);
  const std::vector<Rgb> before = read_screen(kFullScreen);
  ASSERT_EQ(failure_text(pcx_save(0, 0, 639, 479, scratch.file("JOB.pcx"))), "");
  ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
  pcx_load(0, 0, 639, 479, scratch.file("JOB.pcx"));
  EXPECT_EQ(read_screen(kFullScreen), before);
}

}  // namespace
