#include "job/explore.h"

#include <optional>
#include <utility>
#include <vector>

#include "engine/scan_progress.h"
#include "job/run_outcome.h"
#include "job/zoom.h"
#include "param_file/param_file.h"
#include "platform/console/console.h"
#include "platform/console/terminal_note.h"
#include "platform/view/live_view.h"

namespace {

using Kind = platform::PointerRequest::Kind;

// What the finished picture's title adds to the outcome: the ways on, kept short for a title.
constexpr const char* kWaitingPictureHint =
    "drag/wheel/right click: zoom, Backspace: back, a key: close";

// Called back by the live view for a drag; an empty result marks a frame that is too small once
// shaped.
std::optional<PixelFrame> shape_frame(const PixelFrame& drag, bool free_shape) {
  const PixelFrame shaped = shaped_frame(drag, free_shape);
  if (!frame_is_big_enough(shaped)) return std::nullopt;
  return shaped;
}

FractalParams view_asked_for(const FractalParams& job, const platform::PointerRequest& request) {
  const platform::PointerFrame& frame = request.frame;
  switch (request.kind) {
    case Kind::kZoomOut:
      return zoomed_out(job, frame.x1, frame.y1);
    case Kind::kWheelIn:
      return zoomed_about(job, frame.x1, frame.y1, WheelTurn::kIn);
    case Kind::kWheelOut:
      return zoomed_about(job, frame.x1, frame.y1, WheelTurn::kOut);
    case Kind::kZoomIn:
    case Kind::kBack:
      break;
  }
  return zoomed_in(job, frame);
}

}  // namespace

ViewWalk::ViewWalk(std::string first_job_name, JobLocks* locks)
    : first_job_name_(std::move(first_job_name)), locks_(locks) {}

NextView ViewWalk::take_up(const Job& job, const platform::PointerRequest& request,
                           std::string& line) {
  if (request.kind == Kind::kBack) return back(job, line);
  return new_view(job, request, line);
}

NextView ViewWalk::new_view(const Job& job, const platform::PointerRequest& request,
                            std::string& line) {
  const std::optional<std::string> view_name = next_view_name(first_job_name_);
  if (!view_name)
    return platform::FileFailure{first_job_name_, "no name is left for a view of this job", ""};
  std::optional<platform::FileFailure> view_failure;
  if (locks_ != nullptr) view_failure = locks_->hold(*view_name);
  JobFileNames view_names;
  if (!view_failure) view_failure = find_job_files(*view_name, view_names);
  if (!view_failure) view_failure = job_files_can_be_saved(view_names);
  const FractalParams view = view_asked_for(job.params, request);
  if (!view_failure) view_failure = save_parameter_file(view_names, view);
  if (view_failure) return *view_failure;

  const bool zoomed_in = request.kind == Kind::kZoomIn || request.kind == Kind::kWheelIn;
  line = "now " + *view_name + ", zoomed " + (zoomed_in ? "in" : "out") + " from " + job.name +
         " (back to it: lyapunov " + shell_word(job.name) + ")" + repeats_text(view);
  came_from_.push_back(job.name);
  return ViewJob{Job{*view_name, view_names, view}, ViewJob::Start::kNewView};
}

NextView ViewWalk::back(const Job& job, std::string& line) {
  if (came_from_.empty()) return NoNextView{};
  Job earlier;
  earlier.name = came_from_.back();
  came_from_.pop_back();
  // As a start with its name: the files as found, the parameters as its file holds them.
  if (const auto failure = find_job_files(earlier.name, earlier.files)) return *failure;
  platform::FileFailure load_failure;
  if (load_params(earlier.files.parameter_file, earlier.params, &load_failure) != 0)
    return load_failure;
  if (const auto failure = job_files_can_be_saved(earlier.files)) return *failure;
  line = "now " + earlier.name + ", back from " + job.name + " (to it again: lyapunov " +
         shell_word(job.name) + ")";
  return ViewJob{std::move(earlier), ViewJob::Start::kFromItsFiles};
}

Explorer::Explorer(platform::LiveView& view, const Job& first_job, JobLocks& locks)
    : view_(view), walk_(first_job.name, &locks) {
  view_.set_frame_shaper(&shape_frame);
  show_point_readout(first_job.params);
}

void Explorer::tell(const std::string& line) {
  // Lines about the views wait for the end of the run while the terminal view shows the picture.
  if (view_.on_terminal()) {
    kept_lines_.push_back(line);
  } else {
    platform::console().write(line + "\n");
  }
}

void Explorer::show_point_readout(const FractalParams& params) {
  view_.set_point_readout([params](int x, int y) { return point_readout(params, x, y); });
}

NextView Explorer::next_view(const Job& job) {
  std::optional<platform::PointerRequest> request = view_.take_pointer_request();
  for (;;) {
    if (!request) {
      view_.keep_until_dismissed(job_outcome(job.params) + repeats_text(job.params) + " - " +
                                 kWaitingPictureHint);
      request = view_.take_pointer_request();
    }
    if (!request) return NoNextView{};
    // One view at a time: requests made before this one was taken up are dropped with it.
    while (view_.take_pointer_request()) {
    }
    // Backspace at the first view: there is nowhere to go back to, and the picture waits on.
    if (request->kind != Kind::kBack || walk_.can_go_back()) break;
    request.reset();
  }

  std::string line;
  NextView next = walk_.take_up(job, *request, line);
  if (const auto* view_job = std::get_if<ViewJob>(&next)) {
    tell(line);
    // The outcome shown was the job's left; the scan of the next tells its own.
    view_.set_status({});
    view_.set_job_name(view_job->job.name);
    show_point_readout(view_job->job.params);
    view_.release_picture();
  }
  return next;
}

void Explorer::finish() {
  for (const std::string& line : kept_lines_) platform::note_on_terminal(line);
  kept_lines_.clear();
}
