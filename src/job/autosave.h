// Saving a long scan as it goes: from time to time the job's files are written exactly as a key
// at the pixel the scan stands on would leave them, so that a crash, a power cut or a kill loses
// at most one interval of work.
#pragma once

#include <cstdint>
#include <optional>

#include "job/fractal_params.h"
#include "job/job_files.h"
#include "platform/file_failure.h"

// Saves go to the given files once interval_ms has passed since the start (or the latest save),
// measured by now_ms. An interval of 0 or less saves nothing.
void autosave_begin(const JobFileNames& names, std::int64_t interval_ms, std::int64_t (*now_ms)());
void autosave_end();

// The scan's checkpoint: saves when the interval is up. A save that fails leaves the job's
// previous files as they were and the scan goes on; the save at the end of the run tells.
void autosave_checkpoint(const FractalParams& params);

// For the tests only: the saves made since autosave_begin, and the reason the latest failed one
// failed. The program itself tells a failure only through the save at the end.
int autosaves_done();
const std::optional<platform::FileFailure>& autosave_failure();
