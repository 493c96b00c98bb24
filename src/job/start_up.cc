/*
 * Takes a run from its environment and command line to a job ready to scan. The settings are read
 * first; start_job then settles the name, holds the job, finds its files and loads or asks its
 * parameters. A failure on the way is told where it happens and comes back as an exit code for the
 * caller to return.
 */
#include "job/start_up.h"

#include <cstdio>

#include "job/autosave_setting.h"
#include "job/job_name.h"
#include "job/main_driver.h"
#include "job/param_entry.h"
#include "param_file/param_file.h"
#include "pcx/pcx.h"
#include "platform/card/emulated_card.h"
#include "platform/console/console.h"
#include "platform/os/exit_codes.h"
#include "platform/os/files.h"
#include "platform/view/live_view.h"
#include "record/picture_size.h"

std::optional<RunSettings> run_settings_from_environment(std::string& refusal) {
  const std::optional<platform::CardSettings> card =
      platform::card_settings_from_environment(refusal);
  if (!card) return std::nullopt;
  platform::configure_emulated_card(*card);
  const std::optional<platform::ViewChoice> view = platform::view_from_environment(refusal);
  if (!view) return std::nullopt;
  const std::optional<std::int64_t> autosave_ms = autosave_interval_from_environment(refusal);
  if (!autosave_ms) return std::nullopt;
  return RunSettings{*view, std::chrono::milliseconds(*autosave_ms)};
}

int end_for_job_file(platform::LiveView& view, const platform::FileFailure& failure) {
  // Closed before the line is written, since a terminal view covers the screen.
  view.close();
  std::fflush(stdout);
  std::fprintf(stderr, "lyapunov: %s\n", failure.to_text().c_str());
  return platform::kExitJobFile;
}

std::optional<platform::FileFailure> paint_picture_back(const Job& job) {
  std::optional<platform::FileFailure> problem =
      pcx_load(0, 0, kLastColumn, kLastRow, job.files.picture_file);
  // Told only when the picture held pixels of earlier scans.
  if (job.params.cur_x == 0 && job.params.cur_y == 0) problem.reset();
  return problem;
}

JobStart start_job(const CommandLine& command_line, platform::LiveView& view, JobLocks& locks) {
  StartedJob started;
  Job& job = started.job;
  std::string refusal;
  const std::optional<std::string> name = job_name_from(command_line.job_name, refusal);
  // The refusal is the only part of this failure filled in, and the run ends with kExitJobFile as
  // for a file.
  if (!name) return StartFailure{end_for_job_file(view, {"", refusal, ""})};
  job.name = *name;
  view.set_job_name(job.name);
  // Before any of the job's files is read or written, and before its dialogue.
  if (const auto failure = locks.hold(job.name))
    return StartFailure{end_for_job_file(view, *failure)};
  if (const auto failure = find_job_files(job.name, job.files))
    return StartFailure{end_for_job_file(view, *failure)};
  // The parameter file alone decides: a picture file without one still leads to the dialogue and a
  // scan from the first pixel.
  const bool resumed = platform::file_system().find_file(job.files.parameter_file);

  platform::FileFailure load_failure;
  if (resumed && load_params(job.files.parameter_file, job.params, &load_failure) != 0)
    return StartFailure{end_for_job_file(view, load_failure)};
  // Before the dialogue and the scan, so that neither is spent on a job that cannot be kept.
  if (const auto failure = job_files_can_be_saved(job.files))
    return StartFailure{end_for_job_file(view, *failure)};
  if (resumed) {
    // The mode is set before the picture is painted onto its screen. A picture that cannot be
    // loaded does not stop the start: the problem travels in started, and the scan goes on from
    // the saved position.
    if (!require_vesa(view)) return StartFailure{platform::kExitNoDisplayMode};
    started.picture_problem = paint_picture_back(job);
  } else {
    // The dialogue needs the text console, so it runs before the mode is set; it leaves the
    // position at 0, 0.
    enter_params(job.params);
    if (!require_vesa(view)) return StartFailure{platform::kExitNoDisplayMode};
  }
  return started;
}
