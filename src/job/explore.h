// Exploring from view to view in one run: a drag over the picture, a right click or the wheel
// ends the job's scan as a key does; once the job is saved, the frame or the point becomes a new
// job of its own, and the run goes on with it. Backspace over the waiting picture goes back to
// the view this one came from.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "job/job.h"
#include "job_files/job_locks.h"
#include "platform/os/file_failure.h"
#include "platform/view/live_view.h"
#include "platform/view/pointer_request.h"

// No view was asked for: the run ends with the job it has.
struct NoNextView {};
// The job the run goes on with. A new view has its parameter file written and its scan at its
// start, on a cleared screen; a view gone back to goes on from its files as a start with its name
// does, its picture painted back first.
struct ViewJob {
  enum class Start { kNewView, kFromItsFiles };
  Job job;
  Start start = Start::kNewView;
};
// The job, or the reason a view that was asked for could not be made.
using NextView = std::variant<NoNextView, ViewJob, platform::FileFailure>;

// The views of one run: each new one is named under the name of the run's first job, and
// remembers the view it came from, so that going back walks the way taken in reverse.
class ViewWalk {
 public:
  // With `locks`, each new view's job is held (job_locks.h) before its parameter file is written,
  // so that a second run never sees it half made and this run never writes over a job another
  // run holds.
  explicit ViewWalk(std::string first_job_name, JobLocks* locks = nullptr);

  // Whether the current view came from another one.
  bool can_go_back() const { return !came_from_.empty(); }
  // The job a request over `job` asks for: a new view (named by next_view_name, its parameter
  // file written at once), or for kBack the view `job` came from, read from its files; with
  // nothing to go back to, NoNextView. `line` tells the change, such as "now sample-2, zoomed in
  // from sample-1 (back to it: lyapunov sample-1)".
  NextView take_up(const Job& job, const platform::PointerRequest& request, std::string& line);

 private:
  NextView new_view(const Job& job, const platform::PointerRequest& request, std::string& line);
  NextView back(const Job& job, std::string& line);

  std::string first_job_name_;
  JobLocks* locks_;
  // The names of the views the current one came from, the latest last.
  std::vector<std::string> came_from_;
};

class Explorer {
 public:
  // From here on the live view takes drags, right clicks, the wheel and Backspace over the
  // picture, and shows the point of the first job's picture under the pointer.
  // Each new view is held in `locks`, as the first job was.
  Explorer(platform::LiveView& view, const Job& first_job, JobLocks& locks);
  // The lines kept back while the terminal view covered the screen are written by finish().
  Explorer(const Explorer&) = delete;
  Explorer& operator=(const Explorer&) = delete;

  // After the job's files are written: takes a pointer request made during the scan or, while the
  // view shows the finished picture, waits for one or for the dismissal. Backspace with no view to
  // go back to leaves the wait as it is. For a request, makes the job the run goes on with and
  // tells on the console which job it is and how to come back to the one it left.
  NextView next_view(const Job& job);

  // At the end of the run, once the view is closed: the lines kept back while the terminal view
  // covered the screen.
  void finish();

 private:
  void tell(const std::string& line);
  void show_point_readout(const FractalParams& params);

  platform::LiveView& view_;
  ViewWalk walk_;
  std::vector<std::string> kept_lines_;
};
