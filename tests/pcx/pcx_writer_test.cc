// The writer: the file it makes of a screen rectangle, the row marks it leaves on the screen, and
// how it reports a file that does not reach the disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pcx/pcx.h"
#include "pcx_test_helpers.h"
#include "support/failure_text.h"
#include "support/fake_heap.h"
#include "support/memory_file_system.h"
#include "vesa/vesa.h"

namespace {

using namespace pcx_testing;
using testing_support::failure_text;

// The fixture pairs one save with two observers. pcx_save is not handed either fake as an
// argument; the tests read the finished file through files and the buffer's life through heap.
// Each test gets a fresh fixture, so logs and files do not carry over.
class WriterTest : public ::testing::Test {
 protected:
  // The mode must be set before any pixel is painted or saved. ASSERT in SetUp makes the test body
  // be skipped when the mode cannot be set.
  void SetUp() override { ASSERT_TRUE(vesa_init(kMode640x480TrueColour)); }

  // The image data of a file in the memory file system, behind its header.
  std::string image_data(const std::string& name) const { return files.contents(name).substr(128); }

  // A member, so it exists before SetUp runs and lives until the test is over. Tests ask it for
  // the blocks still out and for the peak use.
  testing_support::FakeHeap heap;
  testing_support::MemoryFileSystem files;
};

// A row of one colour is 640 equal bytes in each plane. The longest codable run is 63, so the row
// takes 10 full runs and a rest of 10: eleven two-byte codes, 22 bytes.
TEST_F(WriterTest, AllBlackScreenIsTheHeaderAnd22BytesPerPlaneRow) {
  const auto failure = pcx_save(0, 0, 639, 479, "BLACK.pcx");

  const std::string& file = files.contents("BLACK.pcx");
  // 128 header bytes plus 480 rows × 3 planes × 22 bytes = 31808. The assertion stops here on a
  // wrong size, so the substr calls below do not go past the end of a short file.
  ASSERT_EQ(file.size(), 31808u);
  EXPECT_EQ(file.substr(0, 128), full_screen_header());
  // A run is coded as C0h plus its length, then the value: FFh is 63 zeros, CAh is the remaining
  // 10.
  const std::string plane_row = repeated(10, bytes({0xFF, 0x00})) + bytes({0xCA, 0x00});
  EXPECT_EQ(file.substr(128), repeated(480 * 3, plane_row));
  EXPECT_FALSE(failure.has_value());
  EXPECT_EQ(failure_text(failure), "");
}

TEST_F(WriterTest, HeaderCarriesTheRectangleAndItsSize) {
  pcx_save(5, 7, 260, 9, "PART.pcx");
  const std::string header = files.contents("PART.pcx").substr(0, 128);
  // Starts from the full-screen header and overwrites just the fields that depend on the
  // rectangle, so the comparison also proves that every other header byte stays the same.
  std::string expected = full_screen_header();
  // Little-endian words from offset 4: left, top, right, bottom, then width and height. Both
  // corners are inclusive, so 260 - 5 + 1 = 256 and 9 - 7 + 1 = 3. A width of 256 needs the high
  // byte, which catches a header that stores only the low one.
  expected.replace(4, 12, bytes({5, 0, 7, 0, 0x04, 0x01, 9, 0, 0x00, 0x01, 3, 0}));  // 260, 256, 3
  expected.replace(66, 2, bytes({0x00, 0x01}));                                      // 256
  EXPECT_EQ(header, expected);
}

// One plane row and the exact codes it must become. The length of row is also the width of the
// rectangle saved, so it must hold at least one byte.
struct PlaneRowCase {
  const char* name;
  std::vector<std::uint8_t> row;
  std::string codes;
};

std::vector<std::uint8_t> run(int count, std::uint8_t value) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(count), value);
}
// The left operand is taken by value and extended, so chained sums build up in a copy and the
// operands stay unchanged.
std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a,
                                    const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Counts 0 to BFh and begins again at 0, so no two neighbours are equal, not even at the wrap, and
// no byte needs a prefix. Such a row is coded as itself: 640 bytes in, 640 out.
std::vector<std::uint8_t> distinct_below_c0(int count) {
  std::vector<std::uint8_t> row;
  for (int x = 0; x < count; ++x) row.push_back(static_cast<std::uint8_t>(x % 0xC0));
  return row;
}
std::string as_text(const std::vector<std::uint8_t>& row) {
  return std::string(row.begin(), row.end());
}

TEST_F(WriterTest, PlaneRowsAreEncodedRunByRun) {
  const PlaneRowCase cases[] = {
      {"640 zeros", run(640, 0x00), repeated(10, bytes({0xFF, 0x00})) + bytes({0xCA, 0x00})},
      {"640 distinct bytes below C0h", distinct_below_c0(640), as_text(distinct_below_c0(640))},
      {"05h 05h", run(2, 0x05), bytes({0xC2, 0x05})},
      {"lone 05h", run(1, 0x05), bytes({0x05})},
      {"lone C5h", run(1, 0xC5), bytes({0xC1, 0xC5})},
      {"lone C0h", run(1, 0xC0), bytes({0xC1, 0xC0})},
      {"lone BFh", run(1, 0xBF), bytes({0xBF})},
      {"63 C5h", run(63, 0xC5), bytes({0xFF, 0xC5})},
      {"64 05h then another byte", run(64, 0x05) + run(1, 0x06), bytes({0xFF, 0x05, 0x05, 0x06})},
      {"64 05h to the end", run(64, 0x05), bytes({0xFF, 0x05, 0x05})},
      {"126 05h", run(126, 0x05), bytes({0xFF, 0x05, 0xFF, 0x05})},
      {"127 05h", run(127, 0x05), bytes({0xFF, 0x05, 0xFF, 0x05, 0x05})},
      {"a run ending at the last column", run(1, 0x03) + run(2, 0x07), bytes({0x03, 0xC2, 0x07})},
      {"runs of two beside singles", run(1, 0xD0) + run(2, 0x00) + run(1, 0x01),
       bytes({0xC1, 0xD0, 0xC2, 0x00, 0x01})},
  };
  for (const PlaneRowCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one screen. The loop below paints every column that the save reads, so the
    // mark the previous save left at (0, 0) cannot reach this file.
    ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
    const int width = static_cast<int>(c.row.size());
    // Grey pixels: the same plane row three times, each coded on its own.
    for (int x = 0; x < width; ++x) {
      const std::uint8_t level = c.row[static_cast<std::size_t>(x)];
      vesa_put_pixel(x, 0, level, level, level);
    }
    // The right edge is inclusive: a row of one byte is saved as columns 0 to 0. An empty row
    // would turn width - 1 into 65535.
    pcx_save(0, 0, static_cast<std::uint16_t>(width - 1), 0, "ROW.pcx");
    // Three copies, not one longer run: 05h 05h gives C2 05 C2 05 C2 05, where coding across
    // planes would give C6 05.
    EXPECT_EQ(image_data("ROW.pcx"), repeated(3, c.codes));
  }
}

// The coding rules applied byte by byte, the plain way: the file of a screen of random runs
// must hold exactly these codes, whatever the runs' lengths and where the rectangle starts.
std::string coded_plane_row(const std::vector<std::uint8_t>& row) {
  std::string codes;
  auto hand_over = [&](int length, std::uint8_t value) {
    // A lone byte below C0h stands for itself. From C0h up it would be read as a run length, so
    // even a single C5h goes out as C1h C5h.
    if (length == 1 && value < 0xC0) {
      codes += static_cast<char>(value);
    } else {
      codes += static_cast<char>(0xC0 | length);
      codes += static_cast<char>(value);
    }
  };
  // Length 0 means that no run is open, and value has no meaning until the first byte has been
  // taken.
  int length = 0;
  std::uint8_t value = 0;
  for (std::uint8_t byte : row) {
    // A run closes when the byte changes or when it is 63 long. The limit keeps the length within
    // six bits, so C0h | length cannot exceed FFh. With 64 times 05h, the last byte closes a run
    // of 63 and opens a run of one.
    if (length > 0 && (byte != value || length == 63)) {
      hand_over(length, value);
      length = 0;
    }
    value = byte;
    ++length;
  }
  // The loop hands over a run only when another byte follows, so the last one is still open here.
  // For 64 times 05h this adds the final lone 05h after FFh 05h. An empty row leaves nothing to
  // hand over and gives an empty string.
  if (length > 0) hand_over(length, value);
  return codes;
}

TEST_F(WriterTest, RandomRunsAreCodedAsTheByteByByteRulesHaveIt) {
  // A fixed start value makes the same screen in every run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  // A linear congruential generator: the unsigned product wraps at 32 bits by definition. The low
  // 8 bits are shifted out because the low bits of such a generator repeat after short periods.
  auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % bound;
  };
  // Run lengths around the word size, the longest run and its multiples; values on both sides
  // of C0h.
  const int lengths[] = {1, 1, 1, 2, 3, 7, 8, 9, 15, 16, 17, 62, 63, 64, 126, 127, 200};
  const std::uint8_t values[] = {0x00, 0x05, 0xBF, 0xC0, 0xC1, 0xFF};
  // Plane rows lie in file order, red, green and blue of row 0 first, so row y of a plane is at 3
  // * y + plane.
  std::vector<std::vector<std::uint8_t>> planes(3 * 480);
  for (int y = 0; y < 480; ++y) {
    for (int plane = 0; plane < 3; ++plane) {
      std::vector<std::uint8_t>& row = planes[static_cast<std::size_t>(3 * y + plane)];
      while (row.size() < 640) {
        const auto length = static_cast<std::size_t>(lengths[next(std::size(lengths))]);
        // Two draws in a row can pick the same value and so join into one longer run: 62 and 8
        // equal bytes make 70, coded as 63 and 7. The expected codes are therefore worked out from
        // the bytes, not from the lengths drawn.
        const std::uint8_t value = values[next(std::size(values))];
        // The last run is cut to fit: with 500 bytes in the row, a draw of 200 adds 140. Every
        // plane row ends at exactly 640 bytes.
        row.insert(row.end(), std::min(length, 640 - row.size()), value);
      }
    }
  }
  paint({0, 0, 639, 479}, [&](int x, int y) {
    const auto at = [&](int plane) {
      return planes[static_cast<std::size_t>(3 * y + plane)][static_cast<std::size_t>(x)];
    };
    return Rgb{at(0), at(1), at(2)};
  });
  // The full screen, a rectangle whose edges can cut through runs at both sides, and a single
  // column, where each plane row is just one byte.
  for (const Rect& r : {Rect{0, 0, 639, 479}, Rect{3, 1, 638, 2}, Rect{9, 300, 9, 301}}) {
    SCOPED_TRACE(testing::Message() << r.x1 << "," << r.y1 << " to " << r.x2 << "," << r.y2);
    std::string expected;
    for (int y = r.y1; y <= r.y2; ++y) {
      for (int plane = 0; plane < 3; ++plane) {
        const auto& row = planes[static_cast<std::size_t>(3 * y + plane)];
        expected +=
            coded_plane_row(std::vector<std::uint8_t>(row.begin() + r.x1, row.begin() + r.x2 + 1));
      }
    }
    ASSERT_EQ(failure_text(pcx_save(r.x1, r.y1, r.x2, r.y2, "RANDOM.pcx")), "");
    // Compared with == so that a mismatch reports only false instead of printing two very long
    // binary strings.
    EXPECT_TRUE(image_data("RANDOM.pcx") == expected);
    // The row marks the save leaves are put back, so the next rectangle sees the same screen.
    for (int y = r.y1; y <= r.y2; ++y) {
      const auto at = [&](int plane) {
        return planes[static_cast<std::size_t>(3 * y + plane)][static_cast<std::size_t>(r.x1)];
      };
      // The mark covers only the first column of the rectangle, so one pixel a row restores the
      // screen.
      vesa_put_pixel(r.x1, y, at(0), at(1), at(2));
    }
  }
}

TEST_F(WriterTest, RunsEndAtEveryPlaneRowAndEveryRow) {
  // All 18 plane bytes are equal. Runs joined across planes and rows would give the single code
  // D2h 09h; ending at each plane row gives six times C3h 09h.
  paint({300, 200, 302, 201}, [](int, int) { return Rgb{9, 9, 9}; });
  pcx_save(300, 200, 302, 201, "GREY.pcx");
  EXPECT_EQ(image_data("GREY.pcx"), repeated(6, bytes({0xC3, 0x09})));
}

TEST_F(WriterTest, PlanesAreRedGreenBlueOfTheRectangleOnly) {
  // The surroundings are EEh, a value that none of the four pixels uses, so a pixel read from
  // outside the rectangle would show in the data.
  paint({0, 0, 20, 20}, [](int x, int y) {
    return Rgb{0xEE, 0xEE, 0xEE};
    (void)x, (void)y;
  });
  // The high digit tells the pixel, the low digit the plane: 21h is red of the second pixel. Each
  // value is below C0h and differs from its neighbours, so the file holds the plane bytes uncoded
  // and their order can be read off directly.
  vesa_put_pixel(5, 7, 0x11, 0x12, 0x13);
  vesa_put_pixel(6, 7, 0x21, 0x22, 0x23);
  vesa_put_pixel(5, 8, 0x31, 0x32, 0x33);
  vesa_put_pixel(6, 8, 0x41, 0x42, 0x43);
  pcx_save(5, 7, 6, 8, "FOUR.pcx");
  EXPECT_EQ(image_data("FOUR.pcx"), bytes({0x11, 0x21, 0x12, 0x22, 0x13, 0x23,  //
                                           0x31, 0x41, 0x32, 0x42, 0x33, 0x43}));
}

TEST_F(WriterTest, RowMarksStayOnTheScreenButTheFileHoldsTheColoursFromBefore) {
  const Rect rect{10, 20, 29, 35};
  // The whole screen is painted, not just the rectangle, so that the pixels around it have known
  // colours for the checks at the end.
  paint({0, 0, 639, 479}, fixture_colour);
  // Taken before the save, because the marks overwrite the first column and the original colours
  // could not be read back afterwards.
  const std::vector<Rgb> before = read_screen(rect);

  pcx_save(rect.x1, rect.y1, rect.x2, rect.y2, "MARKS.pcx");

  // Equality in the first column too shows that each row is read before its mark is drawn.
  EXPECT_EQ(decode_planes(image_data("MARKS.pcx"), rect.width(), rect.height()), before);
  const Rgb mark{250, 250, 250};
  for (int y = rect.y1; y <= rect.y2; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(pixel_at(rect.x1, y), mark);
    EXPECT_EQ(pixel_at(rect.x1 + 1, y), fixture_colour(rect.x1 + 1, y));
    EXPECT_EQ(pixel_at(rect.x1 - 1, y), fixture_colour(rect.x1 - 1, y));
  }
  EXPECT_EQ(pixel_at(rect.x1, rect.y1 - 1), fixture_colour(rect.x1, rect.y1 - 1));
  EXPECT_EQ(pixel_at(rect.x1, rect.y2 + 1), fixture_colour(rect.x1, rect.y2 + 1));
}

TEST_F(WriterTest, FullScreenPictureSpanningSeveralBlocksIsStoredWhole) {
  paint(kFullScreen, fixture_colour);
  const std::vector<Rgb> before = read_screen(kFullScreen);
  pcx_save(0, 0, 639, 479, "FULL.pcx");
  const std::string data = image_data("FULL.pcx");
  // More than 122880 bytes of codes cannot fit in two 61440-byte blocks, so at least three are
  // needed. Without this check a picture that compresses better would pass without testing the
  // joins between blocks.
  ASSERT_GT(data.size(), 2u * 61440u) << "the picture must cross block boundaries";
  EXPECT_EQ(decode_planes(data, 640, 480), before);
}

TEST_F(WriterTest, SavedFileIsSyncedBeforeItIsClosedAndTheBufferReturned) {
  pcx_save(0, 0, 9, 9, "SYNC.pcx");
  // The comparison covers the entire log, so an extra operation fails as well as a wrong order.
  // The sync has to come first because it needs the file still open.
  const std::vector<std::string> expected = {"create SYNC.pcx", "sync SYNC.pcx", "close SYNC.pcx"};
  EXPECT_EQ(files.log(), expected);
  EXPECT_EQ(heap.outstanding_blocks(), 0u);
  // The peak equals one block of 61440 bytes, even for a picture of 10 by 10 pixels: the buffer
  // has a fixed size and is not scaled to the rectangle.
  EXPECT_EQ(heap.peak_outstanding_bytes(), 61440u);
}

// Whatever happens to the file, the whole rectangle is still read and marked.
void expect_all_rows_marked(const Rect& rect) {
  for (int y = rect.y1; y <= rect.y2; ++y) {
    // ASSERT leaves only this helper, so the first unmarked row is reported once and the calling
    // test goes on.
    ASSERT_EQ(pixel_at(rect.x1, y), (Rgb{250, 250, 250})) << "row " << y;
  }
}

TEST_F(WriterTest, ReadOnlyFileInTheWayIsReportedAsNotCreated) {
  files.add_file("JOB.pcx", "old picture");
  files.make_read_only("JOB.pcx");
  const auto failure = pcx_save(0, 0, 639, 479, "JOB.pcx");
  EXPECT_TRUE(failure.has_value());
  EXPECT_EQ(failure_text(failure), "JOB.pcx: cannot create: Permission denied");
  // The old content must survive: a file that cannot be opened for writing must not be emptied
  // either.
  EXPECT_EQ(files.contents("JOB.pcx"), "old picture");
  expect_all_rows_marked(kFullScreen);
  EXPECT_EQ(heap.outstanding_blocks(), 0u);
}

TEST_F(WriterTest, DiskFillingUpIsReportedAndNoLaterBlockIsWritten) {
  struct Case {
    int failing_write;
    std::size_t bytes_kept;
  };
  // Write 1 is the header, write 2 the first full block.
  const Case cases[] = {{1, 0}, {2, 128}, {3, 128 + 61440}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing_write);
    ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
    // Painting over the marks of the previous round makes the check for marks below speak for this
    // save alone.
    paint(kFullScreen, fixture_colour);
    files.fail_writes_from(c.failing_write);
    const auto failure = pcx_save(0, 0, 639, 479, "JOB.pcx");
    // Zero switches the failures off again; otherwise they would also hit the last save of this
    // test.
    files.fail_writes_from(0);
    EXPECT_TRUE(failure.has_value());
    EXPECT_EQ(failure_text(failure), "JOB.pcx: cannot write: No space left on device");
    EXPECT_EQ(files.contents("JOB.pcx").size(), c.bytes_kept);
    expect_all_rows_marked(kFullScreen);
  }
  // The next save starts afresh.
  const auto failure = pcx_save(0, 0, 639, 479, "JOB.pcx");
  EXPECT_FALSE(failure.has_value());
  EXPECT_EQ(failure_text(failure), "");
}

// Against the real file system: what the user sees when the name cannot become a file.
class WriterOnDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.ok());
    ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
  }
  ScratchDirectory scratch;
};

TEST_F(WriterOnDiskTest, NamesThatCannotBecomeAFileAreReported) {
  // A directory takes the file's name, which makes opening it for writing fail. The directory none
  // is deliberately absent. /dev/full can be opened but refuses every write as a full disk would,
  // so its error comes from writing, not creating.
  std::filesystem::create_directory(scratch.file("JOB.pcx"));
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {scratch.file("JOB.pcx"), scratch.file("JOB.pcx") + ": cannot create: Is a directory"},
      {scratch.file("none/JOB.pcx"),
       scratch.file("none/JOB.pcx") + ": cannot create: No such file or directory"},
      {"/dev/full", "/dev/full: cannot write: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto failure = pcx_save(0, 0, 639, 479, c.path);
    EXPECT_TRUE(failure.has_value());
    EXPECT_EQ(failure_text(failure), c.error);
    expect_all_rows_marked(kFullScreen);
  }
}

TEST_F(WriterOnDiskTest, HeapRefusingTheBufferEndsTheProgramBeforeTheFileIsCreated) {
  testing_support::FakeHeap heap;
  heap.refuse_blocks_of(61440);
  const std::string path = scratch.file("JOB.pcx");
  // The statement runs in a child process, whose standard error is matched against the text.
  // Standard output is flushed before it is redirected there, so that earlier buffered text does
  // not mix with the fault message.
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);  // the fault message goes to the console, which is standard output
        pcx_save(0, 0, 639, 479, path);
      },
      ::testing::ExitedWithCode(203), "Runtime error 203 at ");
  // Checked in the parent after the child has ended. This works because both see the same real
  // directory; a file system held in memory would have kept the child's changes from the parent.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(WriterOnDiskTest, ExistingFileIsReplacedByTheNewPicture) {
  const std::string path = scratch.file("JOB.pcx");
  // Longer than the new picture of 31808 bytes, so a save that overwrote the file without first
  // emptying it would leave the size at 100000.
  write_whole_file(path, std::string(100000, 'x'));
  EXPECT_EQ(failure_text(pcx_save(0, 0, 639, 479, path)), "");
  EXPECT_EQ(read_whole_file(path).size(), 31808u);
}

}  // namespace
