// The scan over the picture: the point of each pixel, its exponent, its colour, and the
// keyboard poll that can stop it.
#pragma once

#include <cstdint>

#include "engine/log_table.h"
#include "job/fractal_params.h"

// A stand-in for the engine, asked for the exponent of one point at a time.
using PointExponent = float (*)(float a, float b);

// Work for the main thread while the scan waits for the exponents of its next row: called with
// the number of rows the scan has finished (all those above the row it is on), it tells whether
// it did something, and is then asked again.
using ScanIdleWork = bool (*)(std::uint16_t finished_rows);

// Called every kCheckpointPixels pixels, right after a pixel was written and no key was waiting,
// with the record as a key at that pixel would leave it (the position on that pixel): a save
// made then holds exactly the files such a key leaves.
inline constexpr unsigned kCheckpointPixels = 64;
using ScanCheckpoint = void (*)(const FractalParams& params);

struct ScanOptions {
  // The table the worker threads read; it must be filled, and it is needed unless a stand-in
  // engine is given.
  const LogTable* log_table = nullptr;
  // Null: worker threads compute the exponents ahead of the scan. Otherwise the scan asks this
  // engine pixel by pixel, on its own thread.
  PointExponent stand_in = nullptr;
  // How many worker threads; 0 for fast::worker_thread_count().
  unsigned threads = 0;
  ScanIdleWork idle_work = nullptr;     // only while the worker threads compute; null for none
  ScanCheckpoint checkpoint = nullptr;  // null for none
};

// Prepares the settings of lyapunov_exponent from the record (a stand-in may read them), then
// scans from the record's position and advances it in place.
void render_picture(FractalParams& params, const ScanOptions& options);
