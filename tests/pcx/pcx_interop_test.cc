// Picture files and other programs: what this program writes opens with the same pixels in
// Pillow, ImageMagick and netpbm, and 24-bit files they write are painted back correctly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "pcx/pcx.h"
#include "pcx_test_helpers.h"
#include "support/failure_text.h"
#include "support/fake_heap.h"
#include "vesa/vesa.h"

namespace {

using namespace pcx_testing;
using testing_support::failure_text;

bool succeeds(const std::string& command) { return std::system(command.c_str()) == 0; }

// Debian's Pillow belongs to the system's interpreter, which need not be the first on the path.
std::string python_with_pillow() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    if (succeeds(std::string(python) + " -c 'import PIL' >/dev/null 2>&1")) return python;
  }
  return "";
}

struct Tool {
  const char* name;
  // What stands before each command; nothing when the tool is not installed.
  std::optional<std::string> (*prefix)();
  // Commands with the tool's prefix in front: a picture file to a PPM, and a PPM to a 24-bit
  // picture file; "IN" and "OUT" stand for the two paths.
  const char* to_ppm;
  const char* from_ppm;
};

std::optional<std::string> pillow() {
  const std::string python = python_with_pillow();
  if (python.empty()) return std::nullopt;
  return python;
}
std::optional<std::string> image_magick() {
  if (!succeeds("convert -version 2>/dev/null | grep -q ImageMagick")) return std::nullopt;
  return "convert";
}
std::optional<std::string> netpbm() {
  if (!succeeds("command -v pcxtoppm >/dev/null && command -v ppmtopcx >/dev/null")) {
    return std::nullopt;
  }
  return "";
}

const Tool kTools[] = {
    {"Pillow", pillow,
     " -c 'import sys; from PIL import Image; "
     "Image.open(sys.argv[1]).convert(\"RGB\").save(sys.argv[2], \"PPM\")' IN OUT",
     " -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2], \"PCX\")' "
     "IN OUT"},
    {"ImageMagick", image_magick, " IN -depth 8 ppm:OUT", " IN -type TrueColor pcx:OUT"},
    {"netpbm", netpbm, "pcxtoppm IN > OUT 2>/dev/null", "ppmtopcx -24bit IN > OUT 2>/dev/null"},
};

std::string with_paths(const std::string& prefix, std::string command, const std::string& in,
                       const std::string& out) {
  command.replace(command.find("IN"), 2, in);
  command.replace(command.find("OUT"), 3, out);
  return prefix + command;
}

class InteropTest : public ::testing::TestWithParam<Tool> {
 protected:
  void SetUp() override {
    const std::optional<std::string> found = GetParam().prefix();
    if (!found) GTEST_SKIP() << GetParam().name << " is not installed";
    prefix = *found;
    ASSERT_TRUE(scratch.ok());
    ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
  }

  std::string prefix;
  ScratchDirectory scratch;
  testing_support::FakeHeap heap;
};

TEST_P(InteropTest, SavedPictureOpensWithTheSamePixels) {
  const Rect rects[] = {kFullScreen, {8, 3, 71, 40}};
  for (const Rect& rect : rects) {
    SCOPED_TRACE(testing::Message()
                 << rect.x1 << "," << rect.y1 << "-" << rect.x2 << "," << rect.y2);
    paint(kFullScreen, fixture_colour);
    const std::vector<Rgb> before = read_screen(rect);
    const std::string picture = scratch.file("JOB.pcx");
    const std::string ppm = scratch.file("JOB.ppm");
    ASSERT_EQ(failure_text(pcx_save(rect.x1, rect.y1, rect.x2, rect.y2, picture)), "");

    ASSERT_TRUE(succeeds(with_paths(prefix, GetParam().to_ppm, picture, ppm)));
    const std::optional<Ppm> opened = read_ppm(ppm);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->width, rect.width());
    EXPECT_EQ(opened->height, rect.height());
    EXPECT_TRUE(opened->pixels == before) << "the pixels differ";
  }
}

TEST_P(InteropTest, ToolsPictureIsPaintedBack) {
  std::vector<Rgb> picture;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) picture.push_back(fixture_colour(x, y));
  }
  const std::string ppm = scratch.file("IN.ppm");
  const std::string pcx = scratch.file("JOB.pcx");
  write_ppm(ppm, 640, 480, picture);
  ASSERT_TRUE(succeeds(with_paths(prefix, GetParam().from_ppm, ppm, pcx)));

  pcx_load(0, 0, 639, 479, pcx);
  EXPECT_TRUE(read_screen(kFullScreen) == picture) << "the pixels differ";
}

INSTANTIATE_TEST_SUITE_P(Tools, InteropTest, ::testing::ValuesIn(kTools),
                         [](const testing::TestParamInfo<Tool>& test_info) {
                           return std::string(test_info.param.name);
                         });

}  // namespace
