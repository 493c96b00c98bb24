// The start of a run, before its first scan: the settings from the environment, the job's name,
// its files and its record, and the display with the picture painted back.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include "job/command_line.h"
#include "job/job.h"
#include "job_files/job_locks.h"
#include "platform/os/file_failure.h"
#include "platform/view/live_view.h"
#include "platform/view/view_choice.h"

// What the environment asks of a run.
struct RunSettings {
  platform::ViewChoice view;
  std::chrono::milliseconds autosave_interval{};
};

// LYAPUNOV_VBE (the emulated card is made with it), LYAPUNOV_DISPLAY and LYAPUNOV_AUTOSAVE, read
// before anything is written; nothing, with refusal set to a
// one-line description, when one of them cannot be used.
std::optional<RunSettings> run_settings_from_environment(std::string& refusal);

// A job ready to scan: the display in mode 112h, a resumed job's picture painted back.
struct StartedJob {
  Job job;
  // A resumed job whose picture file could not be painted back, told at the end of the run.
  std::optional<platform::FileFailure> picture_problem;
};
// How a start that did not reach the scan ends.
struct StartFailure {
  int exit_code;
};
using JobStart = std::variant<StartedJob, StartFailure>;

// Takes the name from the command line or the console, takes the job's lock in locks, finds the
// job's files, reads the parameter file of a resumed job or asks for a new job's values, and
// sets the display mode.
JobStart start_job(const CommandLine& command_line, platform::LiveView& view, JobLocks& locks);

// Paints a resumed job's picture file back onto the screen; the problem when the picture held
// pixels of earlier scans (the job's position is past its start) and was not painted back whole.
std::optional<platform::FileFailure> paint_picture_back(const Job& job);

// Exit code 2: the reason on standard error, on a line of its own below a terminal view.
int end_for_job_file(platform::LiveView& view, const platform::FileFailure& failure);
