// Exploring from view to view in one run: a drag over the picture or a right click ends the
// job's scan as a key does; once the job is saved, the frame or the point becomes a new job of
// its own, and the run goes on with it.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "job/job.h"
#include "platform/os/file_failure.h"
#include "platform/view/live_view.h"

// No view was asked for: the run ends with the job it has.
struct NoNextView {};
// The job the run goes on with (its parameter file written), or the reason a view that was
// asked for could not be made.
using NextView = std::variant<NoNextView, Job, platform::FileFailure>;

class Explorer {
 public:
  // From here on the live view takes drags and right clicks over the picture.
  explicit Explorer(platform::LiveView& view);
  // The lines kept back while the terminal view covered the screen are written by finish().
  Explorer(const Explorer&) = delete;
  Explorer& operator=(const Explorer&) = delete;

  // After the job's files are written: takes a pointer request made during the scan or, while a
  // window shows the finished picture, waits for one or for the dismissal. For a request, makes
  // the new view's job (named by next_view_name, its parameter file written at once) and tells
  // on the console which job the run goes on with and how to come back to the one it left.
  NextView next_view(const Job& job);

  // At the end of the run, once the view is closed: the lines kept back while the terminal view
  // covered the screen.
  void finish();

 private:
  void tell(const std::string& line);

  platform::LiveView& view_;
  std::vector<std::string> kept_lines_;
};
