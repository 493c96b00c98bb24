// The scan over the picture: the point of each pixel, its exponent, its colour, and the
// keyboard poll that can stop it.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/log_table.h"
#include "engine/scan_progress.h"
#include "platform/os/clock.h"
#include "record/fractal_params.h"

// A stand-in for the engine, asked for the exponent of one point at a time; it carries its own
// settings.
using PointExponent = std::function<float(float a, float b)>;

// How often the checkpoint hook is called: every this many pixels.
inline constexpr unsigned kCheckpointPixels = 64;

// What the scan asks of the program around it. Each hook may be left empty.
struct ScanHooks {
  // Work for the main thread while the scan waits for the exponents of its next row: called with
  // the number of rows the scan has finished (all those above the row it is on), it tells
  // whether it did something, and is then asked again. Only while the worker threads compute.
  std::function<bool(std::uint16_t finished_rows)> idle_work = {};
  // Called every kCheckpointPixels pixels, right after a pixel was written and no key was
  // waiting, with the record as a key at that pixel would leave it (the position on that
  // pixel): a save made then holds exactly the files such a key leaves.
  std::function<void(const FractalParams& params)> checkpoint = {};
  // Whether the program wants the scan to end after the pixel just written, as a key would end
  // it: a view asked for with the mouse. Also asked while the scan waits long for a pixel, so
  // that the pixel is then wanted at once.
  std::function<bool()> stop_wanted = {};
  // The scan's progress at the start of every row and at its end.
  std::function<void(const ScanProgress& progress)> progress = {};
};

struct ScanOptions {
  // The table the worker threads read; it must be filled, and it is needed unless a stand-in
  // engine is given.
  const LogTable* log_table = nullptr;
  // Empty: worker threads compute the exponents ahead of the scan. Otherwise the scan asks this
  // engine pixel by pixel, on its own thread.
  PointExponent stand_in = {};
  // How many worker threads; 0 for fast::worker_thread_count().
  unsigned threads = 0;
  // What times the progress; nullptr for the system's steady clock.
  platform::MonotonicClock* clock = nullptr;
  ScanHooks hooks = {};
};

// Scans from the record's position with the engine the record's values set up, and advances
// the position in place.
void render_picture(FractalParams& params, const ScanOptions& options);
