// One scan of a job with all that goes with it: the log table taken from the heap for the
// scan's length, the picture file's rows coded while the scan waits for its workers, the job
// saved as it goes, and the progress shown in the live view.
#pragma once

#include <chrono>

#include "engine/log_table.h"
#include "job/job.h"
#include "platform/view/live_view.h"

class PcxRowsAhead;

class ScanSession {
 public:
  // Turns the console to the graphics screen, takes the log table from the heap (a refusal is
  // run-time fault 203) and fills it, then rings the bell that marks the scan's start. The rows
  // are coded into rows_ahead, which the caller keeps for the save after the scan; the view
  // shows the progress and takes the pointer requests that end the scan.
  ScanSession(std::chrono::milliseconds autosave_interval, platform::LiveView& view,
              PcxRowsAhead& rows_ahead);
  // Gives the table back, so that the picture file's buffer may take its place.
  ~ScanSession();
  ScanSession(const ScanSession&) = delete;
  ScanSession& operator=(const ScanSession&) = delete;

  // Scans the job from its position until the picture is complete, a key is pressed or a view is
  // asked for; its position is advanced in place.
  void scan(Job& job);

 private:
  std::chrono::milliseconds autosave_interval_;
  platform::LiveView& view_;
  PcxRowsAhead& rows_ahead_;
  LogTable* table_;
};
