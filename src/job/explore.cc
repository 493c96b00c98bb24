#include "job/explore.h"

#include <optional>
#include <vector>

#include "job/run_outcome.h"
#include "job/zoom.h"
#include "platform/console/console.h"
#include "platform/console/terminal_note.h"
#include "platform/view/live_view.h"

namespace {

std::optional<PixelFrame> shape_frame(const PixelFrame& drag, bool free_shape) {
  const PixelFrame shaped = shaped_frame(drag, free_shape);
  if (!frame_is_big_enough(shaped)) return std::nullopt;
  return shaped;
}

FractalParams view_asked_for(const FractalParams& job, const platform::PointerRequest& request) {
  const platform::PointerFrame& frame = request.frame;
  if (request.kind == platform::PointerRequest::Kind::kZoomOut)
    return zoomed_out(job, frame.x1, frame.y1);
  return zoomed_in(job, frame);
}

}  // namespace

Explorer::Explorer(platform::LiveView& view) : view_(view) { view_.set_frame_shaper(&shape_frame); }

void Explorer::tell(const std::string& line) {
  // Lines about the views wait for the end of the run while the terminal view shows the picture.
  if (view_.on_terminal()) {
    kept_lines_.push_back(line);
  } else {
    platform::console().write(line + "\n");
  }
}

NextView Explorer::next_view(const Job& job) {
  const FractalParams& params = job.params;
  const std::string& job_name = job.name;
  std::optional<platform::PointerRequest> request = view_.take_pointer_request();
  if (!request) {
    view_.keep_until_dismissed(job_outcome(params) + " - a key or a click closes the window");
    request = view_.take_pointer_request();
  }
  if (!request) return NoNextView{};
  // One view at a time: requests made before this one was taken up are dropped with it.
  while (view_.take_pointer_request()) {
  }

  const std::optional<std::string> view_name = next_view_name(job_name);
  if (!view_name)
    return platform::FileFailure{job_name, "no name is left for a view of this job", ""};
  JobFileNames view_names;
  std::optional<platform::FileFailure> view_failure = find_job_files(*view_name, view_names);
  if (!view_failure) view_failure = job_files_can_be_saved(view_names);
  const FractalParams view = view_asked_for(params, *request);
  if (!view_failure) view_failure = save_parameter_file(view_names, view);
  if (view_failure) return *view_failure;

  const bool zoomed_in = request->kind == platform::PointerRequest::Kind::kZoomIn;
  tell("now " + *view_name + ", zoomed " + (zoomed_in ? "in" : "out") + " from " + job_name +
       " (back to it: lyapunov " + shell_word(job_name) + ")");
  view_.set_job_name(*view_name);
  view_.release_picture();
  return Job{*view_name, view_names, view};
}

void Explorer::finish() {
  for (const std::string& line : kept_lines_) platform::note_on_terminal(line);
  kept_lines_.clear();
}
