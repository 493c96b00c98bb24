// The live view: shows the emulated card's display memory while the picture forms, in a window
// or on the terminal, chosen by LYAPUNOV_DISPLAY=window|terminal|none (default: the first that
// works).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/console/terminal_mouse.h"
#include "platform/view/pointer_request.h"

namespace platform {

// Chooses the view LYAPUNOV_DISPLAY asks for, at start-up; false, with refusal set to a
// one-line description, when the value is malformed or the view asked for cannot be had.
bool choose_live_view(std::string& refusal);
// Opens the view once the display mode is set.
void live_view_open();
// Called from the key test: presents the picture when a frame is due (at most 60 per second)
// and collects keys pressed in the window. Cheap when nothing is due.
void live_view_poll();
// Keys pressed in the window (closing the window counts as a key).
bool live_view_key_waiting();
unsigned char live_view_read_key();
// Mouse requests over the picture, in the order made. They are no keys: the key test does not
// see them; the scan ends on one as on a key. Taken only while a frame shaper is set.
void live_view_set_frame_shaper(FrameShaper shaper);
bool live_view_pointer_request_waiting();
std::optional<PointerRequest> live_view_take_pointer_request();
// A mouse report read by the console from the terminal, for the terminal view.
void live_view_terminal_mouse(const TerminalMouse& mouse);
// Progress of the scan, shown in the window's title or the terminal view's status line.
void live_view_set_status(std::string_view text);
// The status last set (read by tests).
const std::string& live_view_status();
// Before the save: the view keeps a copy of the picture as it is now, which the picture file
// will hold, and shows that copy from here on; the marks the save leaves on the screen do not
// reach it.
void live_view_hold_picture();
// After the job files are written: a window stays open, showing the picture and `status` in
// its title, until a key or a click in it, its closing, SIGTERM, SIGHUP or Ctrl-C, or a pointer
// request (a drag or a right click). With the terminal view or none it returns at once.
void live_view_keep_until_dismissed(std::string_view status);
// The view shows the display memory again, no longer the copy held for the save.
void live_view_release_picture();
// Whether the view draws on the terminal (text written there would land in the picture).
bool live_view_on_terminal();
// Presents the last frame and closes a window; the terminal view stays on the screen.
void live_view_close();
// At start-up: clears a terminal view left by an earlier run (the text mode comes back).
void live_view_clear_leftover();

// The job's name, shown with the status ("lyapunov - JOB - row 137 of 480, 28.5 %").
void live_view_set_job_name(std::string_view name);

}  // namespace platform
