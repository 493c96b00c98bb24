// The rectangle a fresh render shows at a size of another shape: against bounds worked out by
// hand with exact fractions, and, over many sizes, the rules any such rectangle keeps.
#include "export/picture_shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "param_file/real_format.h"

namespace {

FractalParams sample_job() {
  return FractalParams{.amin = 2.5L,
                       .amax = 3.4L,
                       .bmin = 3.4L,
                       .bmax = 4.0L,
                       .cur_x = 17,
                       .cur_y = 137,
                       .sequenz = "AB",
                       .growth_rate = 0.5f,
                       .iterations = 3};
}

FractalParams reversed(FractalParams job) {
  std::swap(job.amin, job.amax);
  std::swap(job.bmin, job.bmax);
  return job;
}

TEST(PictureShape, OtherShapesWidenOrHeightenTheRectangleAboutItsCentre) {
  struct Case {
    const char* name;
    FractalParams job;
    PictureSize size;
    // amin, amax, bmin, bmax: worked out by hand with exact fractions, 15 significant digits
    const char* bounds[4];
  };
  const Case cases[] = {
      // 16:9: the width grows by 480 * 1920 / (640 * 1080) = 4 / 3, 0.15 on either side.
      {"wide",
       sample_job(),
       {1920, 1080},
       {" 2.35000000000000E+0000", " 3.55000000000000E+0000", " 3.40000000000000E+0000",
        " 4.00000000000000E+0000"}},
      // The height grows by 640 * 1000 / (480 * 480) = 25 / 9, 0.6 * 8 / 9 on either side.
      {"tall",
       sample_job(),
       {480, 1000},
       {" 2.50000000000000E+0000", " 3.40000000000000E+0000", " 2.86666666666667E+0000",
        " 4.53333333333333E+0000"}},
      {"reversed and wide",
       reversed(sample_job()),
       {1920, 1080},
       {" 3.55000000000000E+0000", " 2.35000000000000E+0000", " 4.00000000000000E+0000",
        " 3.40000000000000E+0000"}},
      {"reversed and tall",
       reversed(sample_job()),
       {480, 1000},
       {" 3.40000000000000E+0000", " 2.50000000000000E+0000", " 4.53333333333333E+0000",
        " 2.86666666666667E+0000"}},
      // Three columns more than 640: 1.5 pixels of 0.9 / 640 on either side.
      {"nearly 4:3, wider",
       sample_job(),
       {643, 480},
       {" 2.49789062500000E+0000", " 3.40210937500000E+0000", " 3.40000000000000E+0000",
        " 4.00000000000000E+0000"}},
      // 0.6 * 160 / (2 * 307680) on either side.
      {"nearly 4:3, taller",
       sample_job(),
       {641, 481},
       {" 2.50000000000000E+0000", " 3.40000000000000E+0000", " 3.39984399375975E+0000",
        " 4.00015600624025E+0000"}},
      // 0.9 * (480 * 65535 - 640) / 1280 on either side.
      {"the widest",
       sample_job(),
       {65535, 1},
       {"-2.21151125000000E+0004", " 2.21210125000000E+0004", " 3.40000000000000E+0000",
        " 4.00000000000000E+0000"}},
      {"the tallest",
       sample_job(),
       {1, 65535},
       {" 2.50000000000000E+0000", " 3.40000000000000E+0000", "-2.62103000000000E+0004",
        " 2.62177000000000E+0004"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FractalParams shown = job_in_shape_of(c.job, c.size);
    const long double bounds[] = {shown.amin, shown.amax, shown.bmin, shown.bmax};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(real_form(bounds[i]), c.bounds[i]) << i;
    // Everything else is the job's.
    FractalParams rest = shown;
    rest.amin = c.job.amin;
    rest.amax = c.job.amax;
    rest.bmin = c.job.bmin;
    rest.bmax = c.job.bmax;
    EXPECT_TRUE(rest == c.job);
  }
}

// Sizes of every kind: of the 4:3 shape, near it, far from it, and seeded random ones.
std::vector<PictureSize> many_sizes() {
  std::vector<PictureSize> sizes = {{640, 480},     {4, 3},       {320, 240},  {1280, 960},
                                    {65532, 49149}, {1920, 1080}, {480, 1000}, {1, 1},
                                    {641, 480},     {640, 481},   {65535, 1},  {1, 65535},
                                    {65535, 65535}, {3, 4},       {7, 5},      {13, 10}};
  std::mt19937 random(20261201);
  std::uniform_int_distribution<std::uint32_t> side(1, 4000);
  for (int i = 0; i < 200; ++i) sizes.push_back({side(random), side(random)});
  return sizes;
}

long double largest_magnitude(long double x, long double y) {
  return std::max(std::fabs(x), std::fabs(y));
}

TEST(PictureShape, PixelsKeepTheirShapeAndTheJobsRectangleFitsInsideCentred) {
  FractalParams narrow = sample_job();  // a tall rectangle of the plane, off the origin
  narrow.amin = -1.0e-6L;
  narrow.amax = 3.0e-6L;
  narrow.bmin = 1000.0L;
  narrow.bmax = 1000.5L;
  for (const FractalParams& job : {sample_job(), reversed(sample_job()), narrow}) {
    for (const PictureSize size : many_sizes()) {
      SCOPED_TRACE(testing::Message()
                   << size.width << "x" << size.height << " " << static_cast<double>(job.amin));
      const FractalParams shown = job_in_shape_of(job, size);
      if (std::uint64_t{480} * size.width == std::uint64_t{640} * size.height) {
        EXPECT_TRUE(shown == job) << "a size of the job's shape shows the job as it is";
        continue;
      }
      const long double job_width = job.amax - job.amin, job_height = job.bmax - job.bmin;
      const long double width = shown.amax - shown.amin, height = shown.bmax - shown.bmin;
      // One axis is the job's, bit for bit; the other grows.
      const bool wide = std::uint64_t{480} * size.width > std::uint64_t{640} * size.height;
      if (wide) {
        EXPECT_EQ(shown.bmin, job.bmin);
        EXPECT_EQ(shown.bmax, job.bmax);
        EXPECT_GT(std::fabs(width), std::fabs(job_width));
      } else {
        EXPECT_EQ(shown.amin, job.amin);
        EXPECT_EQ(shown.amax, job.amax);
        EXPECT_GT(std::fabs(height), std::fabs(job_height));
      }
      // A pixel's shape, width over height, is that of the job's 640 x 480 picture.
      const long double pixel_shape = (width / size.width) / (height / size.height);
      const long double job_pixel_shape = (job_width / 640) / (job_height / 480);
      EXPECT_NEAR(static_cast<double>(pixel_shape / job_pixel_shape), 1.0, 1e-14);
      // The job's rectangle lies inside, in the same direction, with the same centre.
      EXPECT_EQ(std::signbit(width), std::signbit(job_width));
      EXPECT_EQ(std::signbit(height), std::signbit(job_height));
      EXPECT_LE(std::min(shown.amin, shown.amax), std::min(job.amin, job.amax));
      EXPECT_GE(std::max(shown.amin, shown.amax), std::max(job.amax, job.amin));
      EXPECT_LE(std::min(shown.bmin, shown.bmax), std::min(job.bmin, job.bmax));
      EXPECT_GE(std::max(shown.bmin, shown.bmax), std::max(job.bmax, job.bmin));
      const long double a_tolerance = 1e-17L * largest_magnitude(shown.amin, shown.amax);
      const long double b_tolerance = 1e-17L * largest_magnitude(shown.bmin, shown.bmax);
      EXPECT_LE(std::fabs((shown.amin + shown.amax) / 2 - (job.amin + job.amax) / 2), a_tolerance);
      EXPECT_LE(std::fabs((shown.bmin + shown.bmax) / 2 - (job.bmin + job.bmax) / 2), b_tolerance);
    }
  }
}

}  // namespace
