// Mouse reports of the terminal over any text: one report a line, its parameters and then its
// final byte ("0;11;3M"). An accepted report reads back the same from its own SGR form; a drag
// of accepted reports over the terminal view's cells frames only pixels of the picture, at least
// 4 x 3 of them, and its view lies within the job's rectangle.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "job/zoom.h"
#include "platform/console/terminal_mouse.h"
#include "platform/view/pointer_drag.h"
#include "platform/view/terminal_view.h"

namespace {

// Handed to the drag as its callback. It gives nothing when the shaped frame is too small, the
// same test check_view repeats on what comes out.
std::optional<platform::PointerFrame> shaped(const platform::PointerFrame& drag, bool free_shape) {
  const PixelFrame frame = shaped_frame({drag.x1, drag.y1, drag.x2, drag.y2}, free_shape);
  if (!frame_is_big_enough(frame)) return std::nullopt;
  return platform::PointerFrame{frame.x1, frame.y1, frame.x2, frame.y2};
}

// Adds 4 for shift and 32 for motion to the button: button 0 moved with shift at column 11, row 3
// gives "36;11;3". Press or release is not in this text, so the caller must pass it as the final
// byte, M or m.
std::string sgr_form(const platform::TerminalMouse& mouse) {
  const int code = mouse.button + (mouse.shift ? 4 : 0) + (mouse.motion ? 32 : 0);
  return std::to_string(code) + ";" + std::to_string(mouse.column) + ";" +
         std::to_string(mouse.row);
}

void check_view(const platform::PointerFrame& frame) {
  for (const int x : {frame.x1, frame.x2}) FUZZ_CHECK(x >= 0 && x < 640);
  for (const int y : {frame.y1, frame.y2}) FUZZ_CHECK(y >= 0 && y < 480);
  FUZZ_CHECK(frame_is_big_enough({frame.x1, frame.y1, frame.x2, frame.y2}));
  FractalParams job;
  job.amin = 2.5L;
  job.amax = 3.4L;
  job.bmin = 3.4L;
  job.bmax = 4.0L;
  const FractalParams view = zoomed_in(job, {frame.x1, frame.y1, frame.x2, frame.y2});
  // The view may touch the job's edges, but each minimum must stay strictly below its maximum, or
  // the view would have no extent.
  FUZZ_CHECK(job.amin <= view.amin && view.amin < view.amax && view.amax <= job.amax);
  FUZZ_CHECK(job.bmin <= view.bmin && view.bmin < view.bmax && view.bmax <= job.bmax);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const platform::TerminalLayout layout = platform::terminal_layout({80, 24}, 640, 480);
  // Kept across lines, so that a press, motions and a release on separate lines act on the same
  // drag.
  platform::PointerDrag drag;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    // The newline goes with its line; without one, find gave npos and the whole rest is taken.
    // Each pass thus shortens the input, which ends the loop.
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    // The call to back() below needs at least one character.
    if (line.empty()) continue;
    const char final_byte = line.back();
    line.remove_suffix(1);
    const std::optional<platform::TerminalMouse> mouse =
        platform::parse_sgr_mouse(line, final_byte);
    if (!mouse) continue;
    FUZZ_CHECK(mouse->column >= 1 && mouse->row >= 1 && mouse->button >= 0 && mouse->button <= 3);
    const std::optional<platform::TerminalMouse> again =
        platform::parse_sgr_mouse(sgr_form(*mouse), mouse->pressed ? 'M' : 'm');
    FUZZ_CHECK(again && again->button == mouse->button && again->motion == mouse->motion &&
               again->shift == mouse->shift && again->pressed == mouse->pressed &&
               again->column == mouse->column && again->row == mouse->row);

    platform::PixelArea at;
    // Reports count cells from 1 and the layout from 0; the check above that both are at least 1
    // keeps the indices from going negative.
    if (!platform::cell_pixels(layout, 640, 480, mouse->column - 1, mouse->row - 1, drag.active(),
                               at.x, at.y))
      continue;
    FUZZ_CHECK(0 <= at.x.first && at.x.first < at.x.end && at.x.end <= 640);
    FUZZ_CHECK(0 <= at.y.first && at.y.first < at.y.end && at.y.end <= 480);
    // Only a plain press of button 0 begins a drag, while motion and release are taken whatever
    // button they name.
    if (mouse->button == 0 && mouse->pressed && !mouse->motion) {
      drag.begin(at);
    } else if (mouse->motion) {
      drag.move_to(at);
      if (const std::optional<platform::PointerFrame> frame = drag.frame(&shaped, mouse->shift))
        check_view(*frame);
    } else if (!mouse->pressed && drag.active()) {
      // The release position is handed over before the drag ends, so that the request is framed
      // with it.
      drag.move_to(at);
      if (const std::optional<platform::PointerRequest> request = drag.end(&shaped, mouse->shift))
        check_view(request->frame);
    }
  }
  return 0;
}
