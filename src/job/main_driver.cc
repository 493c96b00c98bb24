#include "job/main_driver.h"

#include <cstdio>
#include <optional>
#include <string>

#include "engine/log_table.h"
#include "engine/scan.h"
#include "job/autosave.h"
#include "job/command_line.h"
#include "job/explore.h"
#include "job/job_files.h"
#include "job/param_entry.h"
#include "job/param_file.h"
#include "job/run_outcome.h"
#include "pcx/pcx.h"
#include "platform/autosave_setting.h"
#include "platform/console.h"
#include "platform/emulated_card.h"
#include "platform/exit_codes.h"
#include "platform/file_failure.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/live_view.h"
#include "platform/terminal_console.h"
#include "platform/terminal_note.h"
#include "vesa/vesa.h"

namespace {

// Exit code 2 is silent on the screen; the reason goes to standard error, on a line of its own
// below a terminal view.
int end_for_job_file(const platform::FileFailure& failure) {
  platform::live_view_close();
  std::fflush(stdout);
  std::fprintf(stderr, "lyapunov: %s\n", failure.to_text().c_str());
  return platform::kExitJobFile;
}

std::string job_name_from(const CommandLine& command_line) {
  if (command_line.job_name) return *command_line.job_name;
  platform::console().write("Please input the filename : \n");
  return platform::console().read_line();
}

}  // namespace

bool require_vesa() {
  if (vesa_init(kMode640x480TrueColour)) {
    platform::live_view_open();
    return true;
  }
  platform::console().write("You need a VESA compatible VGA-Card, with at least\n");
  platform::console().write("1 MB videomemory for 640x480 with 16.7 mil colors !\n");
  return false;
}

int run_program(int argument_count, char** arguments) {
  const CommandLine command_line = read_command_line(argument_count, arguments);
  // Answered before any setting is read, the terminal touched or a file looked at.
  if (command_line.request != CommandLineRequest::kJob) {
    const bool help = command_line.request == CommandLineRequest::kHelp;
    std::fputs((help ? usage_text() : version_text()).c_str(), stdout);
    return platform::kExitRegular;
  }
  // Settings are checked before anything is written.
  platform::check_card_setting();
  platform::check_display_setting();
  const std::int64_t autosave_interval_ms = platform::autosave_interval_ms();
  platform::console_start_up();

  std::string job_name = job_name_from(command_line);
  platform::live_view_set_job_name(job_name);
  JobFileNames names;
  if (const auto failure = find_job_files(job_name, names)) return end_for_job_file(*failure);
  const bool resumed = platform::file_system().find_file(names.parameter_file);

  FractalParams params;
  platform::FileFailure load_failure;
  if (resumed && load_params(names.parameter_file, params, &load_failure) != 0) {
    return end_for_job_file(load_failure);
  }
  // Before the dialogue and the scan, so that neither is spent on a job that cannot be kept.
  if (const auto failure = job_files_can_be_saved(names)) return end_for_job_file(*failure);
  std::optional<platform::FileFailure> picture_problem;
  if (resumed) {
    if (!require_vesa()) return platform::kExitNoDisplayMode;
    picture_problem = pcx_load(0, 0, 639, 479, names.picture_file);
    // Told only when the picture held pixels of earlier runs.
    if (params.cur_x == 0 && params.cur_y == 0) picture_problem.reset();
  } else {
    enter_params(params);
    if (!require_vesa()) return platform::kExitNoDisplayMode;
  }

  // Each view the user frames or clicks is a job of its own, scanned and saved in turn.
  explore_begin();
  for (;;) {
    platform::console().switch_to_bios_output();
    auto* table = static_cast<LogTable*>(platform::heap_obtain(kLogTableBytes));
    build_log_table(*table);
    platform::console().bell();

    ScanOptions scan;
    scan.log_table = table;
    // While the scan waits for rows, the rows it has finished are coded for the picture file.
    pcx_forget_rows_ahead();
    scan.idle_work = &pcx_code_row_ahead;
    autosave_begin(names, autosave_interval_ms, &platform::monotonic_ms);
    scan.checkpoint = &autosave_checkpoint;
    render_picture(params, scan);
    autosave_end();

    platform::heap_return(table);

    platform::live_view_hold_picture();
    if (const auto failure = save_job_files(names, params)) return end_for_job_file(*failure);
    platform::FileFailure view_failure;
    const NextView next = explore_next_view(job_name, names, params, view_failure);
    if (next == NextView::kFailed) return end_for_job_file(view_failure);
    if (next == NextView::kNone) break;
    // A new job's scan starts on a cleared screen.
    if (!require_vesa()) return platform::kExitNoDisplayMode;
  }
  platform::live_view_close();
  explore_end();
  if (picture_problem) {
    std::fflush(stdout);
    std::fprintf(stderr, "lyapunov: %s; the pixels computed before this run were not restored\n",
                 picture_problem->to_text().c_str());
  }
  platform::note_on_terminal(end_of_run_line(job_name, params));
  return platform::kExitRegular;
}
