// The scan over the picture: the point of each pixel, its exponent, its colour, and the
// keyboard poll that can stop it.
#pragma once

#include <cstdint>

#include "job/fractal_params.h"

struct PixelColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const PixelColour&) const = default;
};

// The colour of an exponent; false when no pixel is written (5 and above, NaN).
bool colour_of_exponent(float exponent, PixelColour& colour);

void render_picture(FractalParams& params);

inline constexpr std::uint16_t kPictureWidth = 640;
inline constexpr std::uint16_t kPictureHeight = 480;

// The steps of one scan: da from one column to the next, db from one row to the next.
struct ScanSteps {
  long double amin = 0;
  long double bmax = 0;
  float da = 0;
  float db = 0;
};
ScanSteps scan_steps(const FractalParams& params);
// The rate a of column x and the rate b of row y, as the scan computes them.
float column_rate(const ScanSteps& steps, std::uint16_t x);
float row_rate(const ScanSteps& steps, std::uint16_t y);

// The same geometry for a picture of width x height pixels: the divisors 640 and 480 become
// width and height, and columns and rows may lie past 65535 (for sub-pixel samples).
ScanSteps scan_steps_for_size(const FractalParams& params, std::uint32_t width,
                              std::uint32_t height);
float column_rate_at(const ScanSteps& steps, std::uint32_t x);
float row_rate_at(const ScanSteps& steps, std::uint32_t y);

// The exponent of one point as the scan asks for it: lyapunov_exponent unless another engine
// has been put in place (nullptr brings lyapunov_exponent back).
using PointExponent = float (*)(float a, float b);
void set_point_exponent(PointExponent exponent);

// Work for the main thread while the scan waits for the exponents of its next row: called with
// the number of rows the scan has finished (all those above the row it is on), it tells whether
// it did something, and is then asked again. Null (the default) for none.
using ScanIdleWork = bool (*)(std::uint16_t finished_rows);
void set_scan_idle_work(ScanIdleWork work);

// Called every kCheckpointPixels pixels, right after a pixel was written and no key was waiting,
// with the record as a key at that pixel would leave it (the position on that pixel): a save
// made then holds exactly the files such a key leaves. Null (the default) for none.
inline constexpr unsigned kCheckpointPixels = 64;
using ScanCheckpoint = void (*)(const FractalParams& params);
void set_scan_checkpoint(ScanCheckpoint checkpoint);
