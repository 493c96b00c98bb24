// Saving a long scan as it goes: from time to time the job's files are written exactly as a key
// at the pixel the scan stands on would leave them, so that a crash, a power cut or a kill loses
// at most one interval of work.
#pragma once

#include <chrono>
#include <optional>

#include "job_files/job_files.h"
#include "platform/os/clock.h"
#include "platform/os/file_failure.h"
#include "record/fractal_params.h"

class PcxRowsAhead;

class Autosave {
 public:
  // Saves go to the given files once `interval` has passed since the construction (or the
  // latest save), measured by `clock`. An interval of 0 or less saves nothing. The picture takes
  // the rows that rows_ahead (when given) has coded by then.
  Autosave(JobFileNames names, std::chrono::milliseconds interval, platform::MonotonicClock& clock,
           const PcxRowsAhead* rows_ahead = nullptr);

  // The scan's checkpoint: saves when the interval is up. A save that fails leaves the job's
  // previous files as they were and the scan goes on; the save at the end of the run tells.
  void checkpoint(const FractalParams& params);

  // The saves made so far, and the reason the latest failed one failed. The program itself tells
  // a failure only through the save at the end.
  int saves_done() const { return saves_; }
  const std::optional<platform::FileFailure>& failure() const { return failure_; }

 private:
  JobFileNames names_;
  std::chrono::nanoseconds interval_;
  platform::MonotonicClock& clock_;
  const PcxRowsAhead* rows_ahead_;
  std::chrono::nanoseconds next_due_{};
  int saves_ = 0;
  std::optional<platform::FileFailure> failure_;
};
