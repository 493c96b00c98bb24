/*
 * Checks the arithmetic that ties the pixels of a 640 by 480 picture to the a and b rectangle of a
 * job. Frames, clicks and wheel turns each take a job and return a view with new bounds; the
 * readout goes the other way, from a pixel to its point as text. Column x starts at amin + x *
 * width / 640 and row y at bmax - y * height / 480, so b falls as y grows. Dragged frames and the
 * names of new views are tested at the end, the names against an in-memory file system.
 */
#include "job/zoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "param_file/real_format.h"
#include "support/memory_file_system.h"
#include "support/sample_params.h"

namespace {

// A job somewhere in its scan: a view of it starts at its own start.
FractalParams sample_job() {
  FractalParams job = testing_support::sample_params();
  // Both positions are set to something other than 0, so a view that merely copied them would fail
  // the checks for 0 below.
  job.cur_x = 17;
  job.cur_y = 480;
  return job;
}

// Holds only pointers to text: string literals in the tables, or strings that must outlive the
// call they are passed to.
struct Bounds {
  const char* amin;
  const char* amax;
  const char* bmin;
  const char* bmax;
};

// The bounds as the parameter file holds them: 15 significant digits.
void expect_bounds(const FractalParams& view, const Bounds& expected) {
  // Compared as text because the computed bounds may differ from the exact fractions in their last
  // bits; rounding to 15 digits hides that and still shows an error that would reach the parameter
  // file.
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
    // Both corner pixels belong to the frame, so the far edge lies one pixel further on. Columns
    // 64 to 127 give amin = 2.5 + 64 * 0.9 / 640 = 2.59 and amax = 2.5 + 128 * 0.9 / 640 = 2.68;
    // rows 48 to 95 give bmax = 3.94 and bmin = 4 - 96 * 0.6 / 480 = 3.88.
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
  // The width is now -0.9 and has to keep its sign through the formula; sorting the bounds would
  // flip the view left to right.
  std::swap(job.amin, job.amax);  // a falls from left to right
  const FractalParams view = zoomed_in(job, {0, 0, 319, 239});
  // 3.4 + 320 * (2.5 - 3.4) / 640 = 2.95
  EXPECT_EQ(real_form(view.amin), " 3.40000000000000E+0000");
  EXPECT_EQ(real_form(view.amax), " 2.95000000000000E+0000");
}

TEST(Zoom, OutIsTwiceAsWideAndHighAroundTheClickedPixel) {
  // The middle of pixel (319, 239): a = 2.5 + 319.5 * 0.9 / 640, b = 4 - 239.5 * 0.6 / 480.
  const FractalParams view = zoomed_out(sample_job(), 319, 239);
  // The centre is a = 2.949296875, b = 3.700625, and the new bounds lie one old width, 0.9, and
  // one old height, 0.6, to either side of it. Unlike the wheel below, a click takes the middle of
  // the pixel, hence the halves in 319.5 and 239.5.
  expect_bounds(view, {" 2.04929687500000E+0000", " 3.84929687500000E+0000",
                       " 3.10062500000000E+0000", " 4.30062500000000E+0000"});
  EXPECT_EQ(view.cur_y, 0);
  // A corner pixel pushes the view past the old picture, and the bounds are not held back: 2.5 +
  // 0.5 * 0.9 / 640 - 0.9 = 1.600703125.
  const FractalParams corner = zoomed_out(sample_job(), 0, 0);
  expect_bounds(corner, {" 1.60070312500000E+0000", " 3.40070312500000E+0000",
                         " 3.39937500000000E+0000", " 4.59937500000000E+0000"});
}

// The point of pixel (x, y) by the geometry of the scan, as the parameter file would hold it.
std::string point_form(const FractalParams& job, int x, int y) {
  // A pixel's point is its left upper edge, not its middle. Written out here apart from the code
  // under test, so that both cannot share a mistake.
  const long double a = job.amin + x * (job.amax - job.amin) / 640;
  const long double b = job.bmax - y * (job.bmax - job.bmin) / 480;
  return real_form(a) + real_form(b);
}

TEST(Zoom, TheWheelHalvesOrDoublesTheRectangleAboutThePixel) {
  struct Case {
    int x, y;
    WheelTurn turn;
    Bounds bounds;  // worked out by hand with exact fractions
  };
  const Case cases[] = {
      {0,
       0,
       WheelTurn::kIn,
       {" 2.50000000000000E+0000", " 2.95000000000000E+0000", " 3.70000000000000E+0000",
        " 4.00000000000000E+0000"}},
      // a = 2.5 + 639 * 0.9 / 640 = 3.39859375; 3.39859375 - 639 * 0.45 / 640 = 2.949296875.
      {639,
       0,
       WheelTurn::kIn,
       {" 2.94929687500000E+0000", " 3.39929687500000E+0000", " 3.70000000000000E+0000",
        " 4.00000000000000E+0000"}},
      // b = 4 - 479 * 0.6 / 480 = 3.40125; 3.40125 - 1 * 0.3 / 480 = 3.400625.
      {639,
       479,
       WheelTurn::kIn,
       {" 2.94929687500000E+0000", " 3.39929687500000E+0000", " 3.40062500000000E+0000",
        " 3.70062500000000E+0000"}},
      {320,
       240,
       WheelTurn::kOut,
       {" 2.05000000000000E+0000", " 3.85000000000000E+0000", " 3.10000000000000E+0000",
        " 4.30000000000000E+0000"}},
      // 3.40125 - 1 * 1.2 / 480 = 3.39875; 3.40125 + 479 * 1.2 / 480 = 4.59875.
      {0,
       479,
       WheelTurn::kOut,
       {" 2.50000000000000E+0000", " 4.30000000000000E+0000", " 3.39875000000000E+0000",
        " 4.59875000000000E+0000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    // For pixel (320, 240) turned out, the point is a = 2.5 + 320 * 0.9 / 640 = 2.95. The doubled
    // width 1.8 then puts amin at 2.95 - 320 * 1.8 / 640 = 2.05 and amax at 2.05 + 1.8 = 3.85.
    const FractalParams view = zoomed_about(sample_job(), c.x, c.y, c.turn);
    expect_bounds(view, c.bounds);
    EXPECT_EQ(view.cur_x, 0);
    EXPECT_EQ(view.cur_y, 0);
    EXPECT_EQ(view.sequenz, "AB");
    EXPECT_EQ(view.iterations, 400);
  }
}

// For any rectangle (a deep one, one with a falling from left to right) and any pixel: the pixel
// keeps its point, the sides halve or double, and the wheel turned back returns the rectangle.
TEST(Zoom, TheWheelKeepsThePointUnderThePointerAndTurnedBackReturns) {
  FractalParams deep = sample_job();
  // One pixel is 6.4e-9 / 640 = 1e-11 wide here, while the 15 digits compared below reach 1e-14,
  // so a point that slips by a hundredth of a pixel still shows.
  deep.amin = 3.7812345678L;
  deep.amax = deep.amin + 6.4e-9L;
  deep.bmin = 2.0000001L;
  deep.bmax = deep.bmin + 4.8e-9L;
  FractalParams reversed = sample_job();
  std::swap(reversed.amin, reversed.amax);
  const struct {
    int x, y;
  } pixels[] = {{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 240}, {1, 478}, {517, 3}};
  for (const FractalParams& job : {sample_job(), deep, reversed}) {
    for (const auto& pixel : pixels) {
      SCOPED_TRACE(testing::Message()
                   << real_form(job.amin) << " at " << pixel.x << ", " << pixel.y);
      const FractalParams in = zoomed_about(job, pixel.x, pixel.y, WheelTurn::kIn);
      const FractalParams out = zoomed_about(job, pixel.x, pixel.y, WheelTurn::kOut);
      EXPECT_EQ(point_form(in, pixel.x, pixel.y), point_form(job, pixel.x, pixel.y));
      EXPECT_EQ(point_form(out, pixel.x, pixel.y), point_form(job, pixel.x, pixel.y));
      // The sides are differences of bounds rounded to extended precision: a few of their units
      // in the last place.
      const long double a_unit =
          8 * LDBL_EPSILON * std::max(std::fabs(out.amin), std::fabs(out.amax));
      const long double b_unit =
          8 * LDBL_EPSILON * std::max(std::fabs(out.bmin), std::fabs(out.bmax));
      // The differences keep their signs, so the reversed job is held to the same rule. One
      // tolerance serves both views because the rectangle of out contains those of job and in, so
      // its largest bound is at least as large as theirs.
      EXPECT_LE(std::fabs((in.amax - in.amin) * 2 - (job.amax - job.amin)), a_unit);
      EXPECT_LE(std::fabs((in.bmax - in.bmin) * 2 - (job.bmax - job.bmin)), b_unit);
      EXPECT_LE(std::fabs((out.amax - out.amin) / 2 - (job.amax - job.amin)), a_unit);
      EXPECT_LE(std::fabs((out.bmax - out.bmin) / 2 - (job.bmax - job.bmin)), b_unit);
      // Both orders are tried, as in, then out rounds at other sizes than out, then in.
      const FractalParams in_out = zoomed_about(in, pixel.x, pixel.y, WheelTurn::kOut);
      const FractalParams out_in = zoomed_about(out, pixel.x, pixel.y, WheelTurn::kIn);
      for (const FractalParams& back : {in_out, out_in}) {
        // The strings behind these c_str() pointers are temporaries that live until the end of
        // this whole call; a Bounds stored in a variable first would be left pointing at freed
        // text.
        expect_bounds(back, {real_form(job.amin).c_str(), real_form(job.amax).c_str(),
                             real_form(job.bmin).c_str(), real_form(job.bmax).c_str()});
      }
    }
  }
}

TEST(Zoom, TheReadoutTellsThePixelsPointApartFromItsNeighbours) {
  FractalParams deep = sample_job();  // 1e-12 from one pixel to the next, both ways
  deep.amin = 3.5L;
  deep.amax = 3.5L + 6.4e-10L;
  deep.bmin = 2.0L;
  deep.bmax = 2.0L + 4.8e-10L;
  FractalParams negative = sample_job();
  negative.amin = -2.0L;
  negative.amax = 2.0L;
  negative.bmin = -1.5L;
  negative.bmax = 1.5L;
  FractalParams huge = sample_job();
  huge.amin = 1e12L;
  huge.amax = 1e12L + 6400;
  FractalParams flat = sample_job();  // no width: every pixel the same point
  // The step between columns is 0 here, so no number of digits can tell them apart; the readout
  // must still come to an end, and shows 18 decimals.
  flat.amax = flat.amin;
  const struct {
    const char* name;
    FractalParams job;
    int x, y;
    const char* readout;
  } cases[] = {
      {"the sample's corner", sample_job(), 0, 0, "a 2.5000 b 4.0000"},
      {"the sample", sample_job(), 64, 48, "a 2.5900 b 3.9400"},
      {"the last column", sample_job(), 639, 476, "a 3.3986 b 3.4050"},
      {"deep", deep, 1, 0, "a 3.500000000001 b 2.000000000480"},
      {"below zero", negative, 0, 479, "a -2.0000 b -1.4938"},
      {"past a billion", huge, 1, 0, "a 1.000000000010e+12 b 4.0000"},
      {"no width", flat, 639, 0, "a 2.500000000000000000 b 4.0000"},
  };
  // The digits follow the step between pixels. The sample's 0.9 / 640 = 0.0014 is shown with 4
  // decimals, the deep job's 1e-12 with 12. Each axis goes by itself: the huge job writes a with
  // an exponent and b as 4.0000.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(point_readout(c.job, c.x, c.y), c.readout);
  }
  // The flat job is left out, as its columns share one point.
  for (const FractalParams& job : {sample_job(), deep, negative, huge}) {
    // The same number serves as column and as row, so at + 1 has to stay below 480.
    for (const int at : {0, 1, 238, 477}) {
      SCOPED_TRACE(testing::Message() << real_form(job.amin) << " at " << at);
      EXPECT_NE(point_readout(job, at, 0), point_readout(job, at + 1, 0));
      EXPECT_NE(point_readout(job, 0, at), point_readout(job, 0, at + 1));
    }
  }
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
    // The first corner stays put and the width sets the height: 40 pixels across from (10, 10)
    // give 30 down, so y2 is 40 and not the dragged 100. Corners off the picture are moved to its
    // edge, and a height that would pass the bottom is cut while the width stays.
    const PixelFrame frame = shaped_frame(c.drag, c.free_shape);
    EXPECT_EQ(frame.x1, c.expected.x1);
    EXPECT_EQ(frame.y1, c.expected.y1);
    EXPECT_EQ(frame.x2, c.expected.x2);
    EXPECT_EQ(frame.y2, c.expected.y2);
  }
  // The least frame is 4 by 3 pixels, both corners counted and in either order; 3 columns or 2
  // rows are refused.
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
  // 73 letters, the two of -1 and the four of .dta make 79 characters, the longest name that is
  // kept whole. With 74 letters the extension would be cut, so no name is offered.
  EXPECT_EQ(next_view_name(std::string(73, 'j')), std::string(73, 'j') + "-1");
  EXPECT_EQ(next_view_name(std::string(74, 'j')), std::nullopt) << "cut by the file layer";
}

}  // namespace
