// The live view in a window of its own, through SDL2: the picture scaled to the window's size,
// and after the save the finished picture until the user dismisses it; a drag over the picture
// (drawn as a frame), a right click or the wheel asks for another view, and Backspace over the
// finished picture for the one before. The title tells the point under the pointer. Everything
// runs on the program's one thread, from the key test; SDL's own signal handlers stay off so that
// the console keeps Ctrl-Break and the stop signals.

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/console/console.h"
#include "platform/os/signals.h"
#include "platform/view/live_view_backend.h"
#include "platform/view/pointer_drag.h"
#include "platform/view/sdl_keys.h"
#include "platform/view/sdl_library.h"
#include "platform/view/window_layout.h"
#include "record/picture_size.h"

namespace platform {
namespace {

constexpr auto kWindowFrameInterval = std::chrono::milliseconds(16);  // about 60 per second
constexpr unsigned char kKeyForClosedWindow = 27;

// File-scope because SDL itself is one instance per process: its video subsystem is started
// once, and the library, once loaded, serves every window.
bool video_started = false;
// Set once the library is loaded; every SDL call of this file goes through it.
const SdlLibrary* sdl = nullptr;

class WindowView : public LiveViewBackend {
 public:
  explicit WindowView(SDL_Window* window) : window_(window) {}
  ~WindowView() override { destroy(); }

  std::chrono::milliseconds frame_interval() const override { return kWindowFrameInterval; }

  // The title is compared whole, as the point under the pointer is part of it.
  void present(const FrameImage& image, bool picture_changed, std::string_view status,
               bool /*status_changed*/) override {
    if (window_ == nullptr) return;
    show_title(status);
    if (!picture_changed && !needs_redraw_) return;
    needs_redraw_ = false;
    draw(image);
  }

  void collect_input(std::deque<unsigned char>& keys,
                     std::deque<PointerRequest>& requests) override {
    SDL_Event event;
    while (sdl->SDL_PollEvent(&event) != 0) {
      pointer_event(event, requests);
      switch (event.type) {
        case SDL_KEYDOWN:
          key_down(event.key.keysym, keys);
          break;
        case SDL_TEXTINPUT:
          text_input(event.text.text, keys);
          break;
        case SDL_QUIT:
          window_closed(keys);
          break;
        case SDL_WINDOWEVENT:
          if (event.window.event == SDL_WINDOWEVENT_CLOSE) window_closed(keys);
          note_redraw(event.window);
          break;
        default:
          break;
      }
    }
  }

  bool keeps_finished_picture() const override { return window_ != nullptr; }

  bool wait_for_dismissal(std::chrono::milliseconds longest,
                          std::deque<PointerRequest>& requests) override {
    if (window_ == nullptr) return true;
    // Polled, not waited for: SDL 2.26's wait sends the window a wake-up event from a second
    // connection, which the X server may see after the window is gone, and Xlib then ends the
    // program over the error.
    SDL_Event event;
    while (sdl->SDL_PollEvent(&event) != 0) {
      if (pointer_event(event, requests) == Pointer::kClick) return true;
      // While views are taken (a frame shaper is set), Backspace asks for the one before;
      // otherwise it is a key like any other.
      if (shaper_ != nullptr && event.type == SDL_KEYDOWN && goes_back(event.key)) {
        requests.push_back({PointerRequest::Kind::kBack, {}});
      } else if (dismisses(event)) {
        return true;
      }
      if (!requests.empty()) return false;
    }
    std::this_thread::sleep_for(longest);
    return false;
  }

  void close(const FrameImage& image, std::string_view status) override {
    present(image, true, status, true);
    destroy();
  }

 private:
  enum class Pointer { kNothing, kClick };

  // The title as given, led by the point under the pointer while it is over the picture.
  void show_title(std::string_view status) {
    std::string title(status);
    if (pointer_ && readout_)
      title = readout_(pointer_->x.first, pointer_->y.first) + " - " + title;
    if (titled_ && title == shown_title_) return;
    sdl->SDL_SetWindowTitle(window_, title.c_str());
    shown_title_ = std::move(title);
    titled_ = true;
  }

  // Mouse buttons over the picture: a left drag frames a new view, a right click asks for one
  // around the point, the wheel for one half or twice as large about it. A left click that frames
  // too little is a click, as is any other button; without a frame shaper every press is one.
  Pointer pointer_event(const SDL_Event& event, std::deque<PointerRequest>& requests) {
    if (window_ == nullptr) return Pointer::kNothing;
    const FrameShaper shaper = shaper_;
    PixelArea at;
    switch (event.type) {
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_LEAVE) pointer_.reset();
        return Pointer::kNothing;
      case SDL_MOUSEWHEEL: {
        // Turned away from the user (y > 0 unless the system flips it): in.
        const int away =
            event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (shaper == nullptr || drag_.active() || !pointer_ || away == 0) return Pointer::kNothing;
        requests.push_back(
            {away > 0 ? PointerRequest::Kind::kWheelIn : PointerRequest::Kind::kWheelOut,
             {pointer_->x.first, pointer_->y.first}});
        return Pointer::kNothing;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Followed in the order of the events: by the time a release is handled, the library's
        // own state of the keys may already be that of later events.
        if (event.key.keysym.sym == SDLK_LSHIFT || event.key.keysym.sym == SDLK_RSHIFT) {
          shift_held_ = event.type == SDL_KEYDOWN;
          if (drag_.active()) needs_redraw_ = true;
        }
        return Pointer::kNothing;
      case SDL_MOUSEBUTTONDOWN:
        if (shaper == nullptr) return Pointer::kClick;
        if (!pixel_at(event.button.x, event.button.y, false, at)) return Pointer::kClick;
        if (event.button.button == SDL_BUTTON_LEFT) {
          drag_.begin(at);
          needs_redraw_ = true;
          return Pointer::kNothing;
        }
        if (event.button.button == SDL_BUTTON_RIGHT) {
          requests.push_back({PointerRequest::Kind::kZoomOut, {at.x.first, at.y.first}});
          return Pointer::kNothing;
        }
        return Pointer::kClick;
      case SDL_MOUSEMOTION:
        note_pointer(event.motion.x, event.motion.y);
        if (drag_.active() && pixel_at(event.motion.x, event.motion.y, true, at)) {
          drag_.move_to(at);
          needs_redraw_ = true;
        }
        return Pointer::kNothing;
      case SDL_MOUSEBUTTONUP: {
        if (event.button.button != SDL_BUTTON_LEFT || !drag_.active()) return Pointer::kNothing;
        if (pixel_at(event.button.x, event.button.y, true, at)) drag_.move_to(at);
        needs_redraw_ = true;
        const std::optional<PointerRequest> request = drag_.end(shaper, shift_held_);
        if (!request) return Pointer::kClick;
        requests.push_back(*request);
        return Pointer::kNothing;
      }
      default:
        return Pointer::kNothing;
    }
  }

  // Where the pointer is: the picture pixel under it, or none off the picture.
  void note_pointer(int x, int y) {
    PixelArea at;
    if (pixel_at(x, y, false, at)) {
      pointer_ = at;
    } else {
      pointer_.reset();
    }
  }

  // The picture pixel under a point of the window (given in the window's points).
  bool pixel_at(int x, int y, bool clamp, PixelArea& at) {
    SDL_Surface* target = sdl->SDL_GetWindowSurface(window_);
    if (target == nullptr) return false;
    int width = 0, height = 0;
    sdl->SDL_GetWindowSize(window_, &width, &height);
    if (width <= 0 || height <= 0) return false;
    // On a HiDPI screen the drawable has more pixels than the window has points.
    const int drawable_x = static_cast<int>(long{x} * target->w / width);
    const int drawable_y = static_cast<int>(long{y} * target->h / height);
    const PictureRect rect =
        window_picture_rect(target->w, target->h, kPictureWidth, kPictureHeight);
    int pixel_x = 0, pixel_y = 0;
    if (!picture_pixel_at(rect, kPictureWidth, kPictureHeight, drawable_x, drawable_y, clamp,
                          pixel_x, pixel_y))
      return false;
    at = {{pixel_x, pixel_x + 1}, {pixel_y, pixel_y + 1}};
    return true;
  }

  // The frame being dragged, drawn over the picture on the window's surface only.
  void draw_drag_frame(SDL_Surface* target, const PictureRect& rect, const FrameImage& image) {
    const std::optional<PointerFrame> frame = drag_.frame(shaper_, shift_held_);
    if (!frame) return;
    const auto at_x = [&](int pixel) { return rect.x + pixel * rect.width / image.width; };
    const auto at_y = [&](int pixel) { return rect.y + pixel * rect.height / image.height; };
    const int left = at_x(std::min(frame->x1, frame->x2));
    const int right = at_x(std::max(frame->x1, frame->x2) + 1) - 1;
    const int top = at_y(std::min(frame->y1, frame->y2));
    const int bottom = at_y(std::max(frame->y1, frame->y2) + 1) - 1;
    const SDL_Rect sides[] = {{left, top, right - left + 1, 1},
                              {left, bottom, right - left + 1, 1},
                              {left, top, 1, bottom - top + 1},
                              {right, top, 1, bottom - top + 1}};
    const Uint32 white = sdl->SDL_MapRGB(target->format, 255, 255, 255);
    for (const SDL_Rect& side : sides) sdl->SDL_FillRect(target, &side, white);
  }

  // A fresh key press (a held key's repeats do not count, nor Shift, which shapes a drag) or a
  // click ends the wait, as does closing the window.
  bool dismisses(const SDL_Event& event) {
    switch (event.type) {
      case SDL_KEYDOWN:
        return event.key.repeat == 0 && event.key.keysym.sym != SDLK_LSHIFT &&
               event.key.keysym.sym != SDLK_RSHIFT;
      case SDL_QUIT:
        return true;
      case SDL_WINDOWEVENT:
        note_redraw(event.window);
        return event.window.event == SDL_WINDOWEVENT_CLOSE;
      default:
        return false;
    }
  }

  void note_redraw(const SDL_WindowEvent& event) {
    if (event.event == SDL_WINDOWEVENT_EXPOSED || event.event == SDL_WINDOWEVENT_SIZE_CHANGED)
      needs_redraw_ = true;
  }

  void window_closed(std::deque<unsigned char>& keys) {
    if (window_ == nullptr) return;
    keys.push_back(kKeyForClosedWindow);
    destroy();
  }

  void destroy() {
    if (window_ == nullptr) return;
    if (staging_ != nullptr) sdl->SDL_FreeSurface(staging_);
    staging_ = nullptr;
    sdl->SDL_DestroyWindow(window_);
    window_ = nullptr;
    sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_started = false;
  }

  void draw(const FrameImage& image) {
    const std::size_t needed_bytes =
        static_cast<std::size_t>(image.height - 1) * image.bytes_per_line +
        static_cast<std::size_t>(image.width) * 3;
    if (image.memory == nullptr || image.memory_bytes < needed_bytes) return;
    // The surface has the drawable's size in pixels, also on a HiDPI screen.
    SDL_Surface* target = sdl->SDL_GetWindowSurface(window_);
    if (target == nullptr) return;
    const PictureRect rect = window_picture_rect(target->w, target->h, image.width, image.height);
    // The display memory holds blue, green, red from the lowest address on: SDL's BGR24.
    SDL_Surface* source = sdl->SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(image.memory), image.width, image.height, 24,
        static_cast<int>(image.bytes_per_line), SDL_PIXELFORMAT_BGR24);
    if (source == nullptr) return;
    SDL_Rect at{rect.x, rect.y, rect.width, rect.height};
    if (rect.width == image.width && rect.height == image.height) {
      sdl->SDL_UpperBlit(source, nullptr, target, &at);
    } else if (SDL_Surface* staging = staging_like(target, image)) {
      // Converted first: between surfaces of one format SDL scales by repeating pixels.
      sdl->SDL_UpperBlit(source, nullptr, staging, nullptr);
      sdl->SDL_UpperBlitScaled(staging, nullptr, target, &at);
    }
    sdl->SDL_FreeSurface(source);
    fill_around(target, rect);
    draw_drag_frame(target, rect, image);
    sdl->SDL_UpdateWindowSurface(window_);
  }

  // A surface of the picture's size in the target's pixel format, kept between frames.
  SDL_Surface* staging_like(const SDL_Surface* target, const FrameImage& image) {
    if (staging_ != nullptr && (staging_->format->format != target->format->format ||
                                staging_->w != image.width || staging_->h != image.height)) {
      sdl->SDL_FreeSurface(staging_);
      staging_ = nullptr;
    }
    if (staging_ == nullptr)
      staging_ = sdl->SDL_CreateRGBSurfaceWithFormat(
          0, image.width, image.height, target->format->BitsPerPixel, target->format->format);
    return staging_;
  }

  // Black around the picture.
  void fill_around(SDL_Surface* target, const PictureRect& rect) {
    const int right = rect.x + rect.width, bottom = rect.y + rect.height;
    const SDL_Rect borders[] = {{0, 0, target->w, rect.y},
                                {0, bottom, target->w, target->h - bottom},
                                {0, rect.y, rect.x, rect.height},
                                {right, rect.y, target->w - right, rect.height}};
    const Uint32 black = sdl->SDL_MapRGB(target->format, 0, 0, 0);
    for (const SDL_Rect& border : borders)
      if (border.w > 0 && border.h > 0) sdl->SDL_FillRect(target, &border, black);
  }

  SDL_Window* window_;
  SDL_Surface* staging_ = nullptr;
  bool titled_ = false;
  std::string shown_title_;
  // The picture pixel under the pointer, while it is over the picture.
  std::optional<PixelArea> pointer_;
  bool needs_redraw_ = true;
  PointerDrag drag_;
  bool shift_held_ = false;
};

}  // namespace

bool window_system_start(std::string& reason) {
  if (video_started) return true;
  if (sdl == nullptr && (sdl = sdl_library(reason)) == nullptr) return false;
  sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl->SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window's surface is a plain shared-memory image: no OpenGL, no driver to load.
  sdl->SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (sdl->SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    reason = sdl->SDL_GetError();
    return false;
  }
  // Without a window system SDL falls back to drawing off the screen, which shows nothing.
  const std::string_view driver = sdl->SDL_GetCurrentVideoDriver();
  const char* asked_for = std::getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") &&
      (asked_for == nullptr || driver != asked_for)) {
    sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
    reason = "no window system found";
    return false;
  }
  video_started = true;
  return true;
}

std::unique_ptr<LiveViewBackend> make_window_view(std::string& error) {
  if (!window_system_start(error)) return nullptr;
  SDL_Window* window = sdl->SDL_CreateWindow(
      "lyapunov", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kPictureWidth, kPictureHeight,
      SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window == nullptr) {
    error = sdl->SDL_GetError();
    return nullptr;
  }
  return std::make_unique<WindowView>(window);
}

}  // namespace platform
