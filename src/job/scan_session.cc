#include "job/scan_session.h"

#include "engine/scan.h"
#include "engine/scan_progress.h"
#include "job/autosave.h"
#include "pcx/pcx_rows_ahead.h"
#include "platform/console/console.h"
#include "platform/console/runtime_fault.h"
#include "platform/os/clock.h"
#include "platform/os/heap.h"
#include "platform/view/live_view.h"

ScanSession::ScanSession(std::chrono::milliseconds autosave_interval, platform::LiveView& view,
                         PcxRowsAhead& rows_ahead)
    : autosave_interval_(autosave_interval), view_(view), rows_ahead_(rows_ahead), table_(nullptr) {
  platform::console().switch_to_bios_output();
  table_ = static_cast<LogTable*>(platform::heap_obtain(kLogTableBytes));
  build_log_table(*table_);
  platform::console().bell();  // the scan begins
}

ScanSession::~ScanSession() { platform::heap_return(table_); }

void ScanSession::scan(Job& job) {
  Autosave autosave(job.files, autosave_interval_, platform::steady_clock(), &rows_ahead_);
  // While the scan waits for rows, the rows it has finished are coded for the picture file.
  rows_ahead_.forget();
  ScanOptions options;
  options.log_table = table_;
  options.hooks.idle_work = [&rows = rows_ahead_](std::uint16_t finished) {
    return rows.code_row_ahead(finished);
  };
  options.hooks.checkpoint = [&autosave](const FractalParams& params) {
    autosave.checkpoint(params);
  };
  // A view asked for with the mouse ends the scan as a key does.
  options.hooks.stop_wanted = [this] { return view_.pointer_request_waiting(); };
  // A view too deep for the rates' single precision says how much of it is its own.
  const std::string repeats = repeats_text(job.params);
  options.hooks.progress = [this, repeats](const ScanProgress& progress) {
    view_.set_status(progress_text(progress) + repeats);
  };
  render_picture(job.params, options);
}
