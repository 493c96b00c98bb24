#include "job/main_driver.h"

#include <cstdio>
#include <string>
#include <vector>

#include "job/explore.h"
#include "job/run_outcome.h"
#include "job/scan_session.h"
#include "job/start_up.h"
#include "pcx/pcx_rows_ahead.h"
#include "platform/console/console.h"
#include "platform/console/terminal_console.h"
#include "platform/console/terminal_note.h"
#include "platform/os/exit_codes.h"
#include "platform/view/live_view.h"
#include "vesa/vesa.h"

namespace {

int answer_request(CommandLineRequest request) {
  std::fputs((request == CommandLineRequest::kHelp ? usage_text() : version_text()).c_str(),
             stdout);
  return platform::kExitRegular;
}

int end_for_setting(const std::string& refusal) {
  std::fflush(stdout);
  std::fprintf(stderr, "lyapunov: %s\n", refusal.c_str());
  return platform::kExitSettingRefused;
}

// The files a key leaves: the view keeps the picture as saved, without the save's marks.
std::optional<platform::FileFailure> save_at_end_of_scan(platform::LiveView& view, const Job& job,
                                                         const PcxRowsAhead& rows_ahead) {
  view.hold_picture(job_complete(job.params) ? platform::PictureState::kComplete
                                             : platform::PictureState::kPartial);
  return save_job_files(job.files, job.params, &rows_ahead);
}

// `picture_problems`: the pictures that could not be painted back, each told in one line.
int finish(platform::LiveView& view, const Job& job, Explorer& explorer,
           const std::vector<std::string>& picture_problems) {
  view.close();
  explorer.finish();
  std::fflush(stdout);
  for (const std::string& problem : picture_problems)
    std::fprintf(stderr, "lyapunov: %s\n", problem.c_str());
  platform::note_on_terminal(end_of_run_line(job.name, job.params));
  return platform::kExitRegular;
}

}  // namespace

bool require_vesa(platform::LiveView& view) {
  if (vesa_init(kMode640x480TrueColour)) {
    if (const std::optional<std::string> notice = view.open())
      std::fprintf(stderr, "lyapunov: %s\n", notice->c_str());
    return true;
  }
  platform::console().write("You need a VESA compatible VGA-Card, with at least\n");
  platform::console().write("1 MB videomemory for 640x480 with 16.7 mil colors !\n");
  return false;
}

int run_program(int argument_count, char** arguments) {
  const CommandLine command_line = read_command_line(argument_count, arguments);
  // Answered before any setting is read, the terminal touched or a file looked at.
  if (command_line.request != CommandLineRequest::kJob) return answer_request(command_line.request);
  std::string refusal;
  const std::optional<RunSettings> settings = run_settings_from_environment(refusal);
  if (!settings) return end_for_setting(refusal);
  platform::console_start_up();
  platform::live_view_clear_leftover();

  platform::LiveView view(settings->view);
  // Every job the run takes up stays its own until the run ends.
  JobLocks locks;
  JobStart start = start_job(command_line, view, locks);
  if (const auto* failure = std::get_if<StartFailure>(&start)) return failure->exit_code;
  const StartedJob& started = std::get<StartedJob>(start);
  Job job = started.job;
  std::vector<std::string> picture_problems;
  if (started.picture_problem)
    picture_problems.push_back(started.picture_problem->to_text() +
                               "; the pixels computed before this run were not restored");
  // Each view the user frames or clicks is a job of its own, scanned and saved in turn.
  Explorer explorer(view, job, locks);
  // The rows each scan codes for the picture file while it waits, kept for the save after it.
  PcxRowsAhead rows_ahead;
  for (;;) {
    ScanSession(settings->autosave_interval, view, rows_ahead).scan(job);
    if (const auto failure = save_at_end_of_scan(view, job, rows_ahead))
      return end_for_job_file(view, *failure);
    NextView next = explorer.next_view(job);
    if (const auto* failure = std::get_if<platform::FileFailure>(&next))
      return end_for_job_file(view, *failure);
    if (std::holds_alternative<NoNextView>(next)) break;
    ViewJob& view_job = std::get<ViewJob>(next);
    job = std::move(view_job.job);
    // A new job's scan starts on a cleared screen; a view gone back to on its picture.
    if (!require_vesa(view)) return platform::kExitNoDisplayMode;
    if (view_job.start == ViewJob::Start::kFromItsFiles) {
      if (const auto problem = paint_picture_back(job))
        picture_problems.push_back(problem->to_text() + "; the pixels of " + job.name +
                                   " computed before were not restored");
    }
  }
  return finish(view, job, explorer, picture_problems);
}
