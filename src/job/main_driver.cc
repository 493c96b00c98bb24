#include "job/main_driver.h"

#include <cstdio>
#include <string>

#include "engine/exponent.h"
#include "engine/log_table.h"
#include "engine/scan.h"
#include "job/autosave.h"
#include "job/explore.h"
#include "job/job_files.h"
#include "job/param_entry.h"
#include "job/param_file.h"
#include "job/run_outcome.h"
#include "pcx/pcx.h"
#include "platform/autosave_setting.h"
#include "platform/console.h"
#include "platform/emulated_card.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/live_view.h"
#include "platform/program_end.h"
#include "platform/terminal_console.h"
#include "platform/terminal_note.h"
#include "vesa/vesa.h"

namespace {

constexpr int kExitRegular = 0;
constexpr int kExitNoDisplayMode = 1;
constexpr int kExitJobFile = 2;

// Exit code 2 is silent on the screen; the reason goes to standard error, on a line of its own
// below a terminal view.
[[noreturn]] void end_for_job_file(const std::string& reason) {
  platform::live_view_close();
  std::fflush(stdout);
  std::fprintf(stderr, "lyapunov: %s\n", reason.c_str());
  platform::end_program(kExitJobFile);
}

std::string job_name_from(int argument_count, char** arguments) {
  if (argument_count == 2) return arguments[1];
  platform::console().write("Please input the filename : \n");
  return platform::console().read_line();
}

}  // namespace

void require_vesa() {
  if (vesa_init(kMode640x480TrueColour)) {
    platform::live_view_open();
    return;
  }
  platform::console().write("You need a VESA compatible VGA-Card, with at least\n");
  platform::console().write("1 MB videomemory for 640x480 with 16.7 mil colors !\n");
  platform::end_program(kExitNoDisplayMode);
}

int run_program(int argument_count, char** arguments) {
  // Settings are checked before anything is written.
  platform::check_card_setting();
  platform::check_display_setting();
  const std::int64_t autosave_interval_ms = platform::autosave_interval_ms();
  platform::console_start_up();

  std::string job_name = job_name_from(argument_count, arguments);
  platform::live_view_set_job_name(job_name);
  JobFileNames names;
  std::string error;
  if (!find_job_files(job_name, names, error)) end_for_job_file(error);
  const bool resumed = platform::file_system().find_file(names.parameter_file);

  FractalParams params;
  if (resumed && load_params(names.parameter_file, params) != 0) {
    end_for_job_file(param_file_error());
  }
  // Before the dialogue and the scan, so that neither is spent on a job that cannot be kept.
  if (!job_files_can_be_saved(names, error)) end_for_job_file(error);
  std::string picture_problem;
  if (resumed) {
    require_vesa();
    pcx_load(0, 0, 639, 479, names.picture_file);
    // Told only when the picture held pixels of earlier runs.
    if (params.cur_x != 0 || params.cur_y != 0) picture_problem = pcx_load_problem();
  } else {
    enter_params(params);
    require_vesa();
  }

  // Each view the user frames or clicks is a job of its own, scanned and saved in turn.
  explore_begin();
  for (;;) {
    platform::console().switch_to_bios_output();
    auto* table = static_cast<LogTable*>(platform::heap_obtain(kLogTableBytes));
    build_log_table(*table);
    active_log_table = table;
    platform::console().write("\a");

    // While the scan waits for rows, the rows it has finished are coded for the picture file.
    pcx_forget_rows_ahead();
    set_scan_idle_work(&pcx_code_row_ahead);
    autosave_begin(names, autosave_interval_ms, &platform::monotonic_ms);
    set_scan_checkpoint(&autosave_checkpoint);
    render_picture(params);
    set_scan_checkpoint(nullptr);
    autosave_end();
    set_scan_idle_work(nullptr);

    active_log_table = nullptr;
    platform::heap_return(table);

    platform::live_view_hold_picture();
    if (!save_job_files(names, params, error)) end_for_job_file(error);
    const NextView next = explore_next_view(job_name, names, params, error);
    if (next == NextView::kFailed) end_for_job_file(error);
    if (next == NextView::kNone) break;
    require_vesa();  // a new job's scan starts on a cleared screen
  }
  platform::live_view_close();
  explore_end();
  if (!picture_problem.empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "lyapunov: %s; the pixels computed before this run were not restored\n",
                 picture_problem.c_str());
  }
  platform::note_on_terminal(end_of_run_line(job_name, params));
  platform::end_program(kExitRegular);
}
