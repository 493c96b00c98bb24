// The scan over the picture: the point of each pixel, its exponent, its colour, and the
// keyboard poll that can stop it.
#pragma once

#include <cstdint>

#include "job/fractal_params.h"

void render_picture(FractalParams& params);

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
