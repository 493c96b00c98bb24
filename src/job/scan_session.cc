#include "job/scan_session.h"

#include "engine/scan.h"
#include "engine/scan_progress.h"
#include "job/autosave.h"
#include "pcx/pcx.h"
#include "platform/console/console.h"
#include "platform/console/runtime_fault.h"
#include "platform/os/clock.h"
#include "platform/os/heap.h"
#include "platform/view/live_view.h"

ScanSession::ScanSession(std::chrono::milliseconds autosave_interval, platform::LiveView& view)
    : autosave_interval_(autosave_interval), view_(view), table_(nullptr) {
  platform::console().switch_to_bios_output();
  table_ = static_cast<LogTable*>(platform::heap_obtain(kLogTableBytes));
  build_log_table(*table_);
  platform::console().bell();  // the scan begins
}

ScanSession::~ScanSession() { platform::heap_return(table_); }

void ScanSession::scan(Job& job) {
  Autosave autosave(job.files, autosave_interval_, platform::steady_clock());
  // While the scan waits for rows, the rows it has finished are coded for the picture file.
  pcx_forget_rows_ahead();
  ScanOptions options;
  options.log_table = table_;
  options.hooks.idle_work = &pcx_code_row_ahead;
  options.hooks.checkpoint = [&autosave](const FractalParams& params) {
    autosave.checkpoint(params);
  };
  // A view asked for with the mouse ends the scan as a key does.
  options.hooks.stop_wanted = [this] { return view_.pointer_request_waiting(); };
  options.hooks.progress = [this](const ScanProgress& progress) {
    view_.set_status(progress_text(progress));
  };
  render_picture(job.params, options);
}
