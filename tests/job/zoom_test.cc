#include "job/zoom.h"

#include <gtest/gtest.h>

#include "param_file/real_format.h"
#include "support/memory_file_system.h"

namespace {

FractalParams sample_job() {
  FractalParams job;
  job.amin = 2.5L;
  job.amax = 3.4L;
  job.bmin = 3.4L;
  job.bmax = 4.0L;
  job.cur_x = 17;
  job.cur_y = 480;
  job.sequenz = "AB";
  job.growth_rate = 0.5f;
  job.iterations = 400;
  return job;
}

struct Bounds {
  const char* amin;
  const char* amax;
  const char* bmin;
  const char* bmax;
};

// The bounds as the parameter file holds them: 15 significant digits.
void expect_bounds(const FractalParams& view, const Bounds& expected) {
  EXPECT_EQ(real_form(view.amin), expected.amin);
  EXPECT_EQ(real_form(view.amax), expected.amax);
  EXPECT_EQ(real_form(view.bmin), expected.bmin);
  EXPECT_EQ(real_form(view.bmax), expected.bmax);
}

TEST(Zoom, AFrameBecomesTheBoundsOfItsPixelsArea) {
  struct Case {
    const char* name;
    PixelFrame frame;
    Bounds bounds;  // worked out by hand with exact fractions
  };
  const Case cases[] = {
      {"a 4:3 frame",
       {64, 48, 127, 95},
       {" 2.59000000000000E+0000", " 2.68000000000000E+0000", " 3.88000000000000E+0000",
        " 3.94000000000000E+0000"}},
      {"corners the other way round",
       {127, 95, 64, 48},
       {" 2.59000000000000E+0000", " 2.68000000000000E+0000", " 3.88000000000000E+0000",
        " 3.94000000000000E+0000"}},
      {"the whole picture",
       {0, 0, 639, 479},
       {" 2.50000000000000E+0000", " 3.40000000000000E+0000", " 3.40000000000000E+0000",
        " 4.00000000000000E+0000"}},
      // 2.5 + 1 * 0.9 / 640 = 2.50140625; 4 - 4 * 0.6 / 480 = 3.995.
      {"the smallest frame",
       {1, 0, 4, 2},
       {" 2.50140625000000E+0000", " 2.50703125000000E+0000", " 3.99625000000000E+0000",
        " 4.00000000000000E+0000"}},
      // 0.9 / 3 * 640 is no whole number of pixels: 2.5 + 213 * 0.9 / 640 = 2.79953125.
      {"an odd frame",
       {213, 1, 426, 160},
       {" 2.79953125000000E+0000", " 3.10046875000000E+0000", " 3.79875000000000E+0000",
        " 3.99875000000000E+0000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FractalParams view = zoomed_in(sample_job(), c.frame);
    expect_bounds(view, c.bounds);
    EXPECT_EQ(view.cur_x, 0);
    EXPECT_EQ(view.cur_y, 0);
    EXPECT_EQ(view.sequenz, "AB");
    EXPECT_EQ(view.growth_rate, 0.5f);
    EXPECT_EQ(view.iterations, 400);
  }
}

TEST(Zoom, ReversedBoundsStayReversed) {
  FractalParams job = sample_job();
  std::swap(job.amin, job.amax);  // a falls from left to right
  const FractalParams view = zoomed_in(job, {0, 0, 319, 239});
  // 3.4 + 320 * (2.5 - 3.4) / 640 = 2.95
  EXPECT_EQ(real_form(view.amin), " 3.40000000000000E+0000");
  EXPECT_EQ(real_form(view.amax), " 2.95000000000000E+0000");
}

TEST(Zoom, OutIsTwiceAsWideAndHighAroundTheClickedPixel) {
  // The middle of pixel (319, 239): a = 2.5 + 319.5 * 0.9 / 640, b = 4 - 239.5 * 0.6 / 480.
  const FractalParams view = zoomed_out(sample_job(), 319, 239);
  expect_bounds(view, {" 2.04929687500000E+0000", " 3.84929687500000E+0000",
                       " 3.10062500000000E+0000", " 4.30062500000000E+0000"});
  EXPECT_EQ(view.cur_y, 0);
  const FractalParams corner = zoomed_out(sample_job(), 0, 0);
  expect_bounds(corner, {" 1.60070312500000E+0000", " 3.40070312500000E+0000",
                         " 3.39937500000000E+0000", " 4.59937500000000E+0000"});
}

TEST(Zoom, FramesKeepThePicturesShapeUnlessFree) {
  struct Case {
    const char* name;
    PixelFrame drag;
    bool free_shape;
    PixelFrame expected;
  };
  const Case cases[] = {
      {"down and right", {10, 10, 50, 100}, false, {10, 10, 50, 40}},
      {"up and left", {100, 200, 20, 50}, false, {100, 200, 20, 140}},
      {"already 4:3", {0, 0, 639, 479}, false, {0, 0, 639, 479}},
      {"past the bottom", {0, 400, 639, 479}, false, {0, 400, 639, 479}},
      {"off the picture", {-30, -5, 700, 500}, false, {0, 0, 639, 479}},
      {"free", {10, 10, 50, 100}, true, {10, 10, 50, 100}},
      {"free, off the picture", {-1, 3, 9, 999}, true, {0, 3, 9, 479}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixelFrame frame = shaped_frame(c.drag, c.free_shape);
    EXPECT_EQ(frame.x1, c.expected.x1);
    EXPECT_EQ(frame.y1, c.expected.y1);
    EXPECT_EQ(frame.x2, c.expected.x2);
    EXPECT_EQ(frame.y2, c.expected.y2);
  }
  EXPECT_TRUE(frame_is_big_enough({5, 5, 8, 7}));
  EXPECT_TRUE(frame_is_big_enough({8, 7, 5, 5}));
  EXPECT_FALSE(frame_is_big_enough({5, 5, 7, 7}));
  EXPECT_FALSE(frame_is_big_enough({5, 5, 8, 6}));
}

TEST(Zoom, ViewsAreNumberedPastTheNamesTaken) {
  testing_support::MemoryFileSystem files;
  EXPECT_EQ(next_view_name("sample"), "sample-1");
  files.add_file("sample-1.dta", "");
  files.add_file("SAMPLE-2.DTA", "");  // taken too, under another case
  files.add_file("sample-3.pcx", "");  // a picture alone does not make a job
  EXPECT_EQ(next_view_name("sample"), "sample-3");
  EXPECT_EQ(next_view_name("sample-1"), "sample-1-1");
  EXPECT_EQ(next_view_name(std::string(73, 'j')), std::string(73, 'j') + "-1");
  EXPECT_EQ(next_view_name(std::string(74, 'j')), std::nullopt) << "cut by the file layer";
}

}  // namespace
