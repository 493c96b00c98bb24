// The live view in a window of its own, through SDL2: the picture scaled to the window's size,
// and after the save the finished picture until the user dismisses it. Everything runs on the
// program's one thread, from the key test; SDL's own signal handlers stay off so that the
// console keeps Ctrl-Break and the stop signals.

#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "platform/console.h"
#include "platform/live_view_backend.h"
#include "platform/pc_keys.h"
#include "platform/sdl_library.h"
#include "platform/window_layout.h"

namespace platform {
namespace {

constexpr auto kWindowFrameInterval = std::chrono::milliseconds(16);  // about 60 per second
constexpr unsigned char kKeyForClosedWindow = 27;

bool video_started = false;
// Set once the library is loaded; every SDL call of this file goes through it.
const SdlLibrary* sdl = nullptr;

// The scan code of a key without a character (pc_keys.h); 0 for the other keys.
int extended_scan_code(SDL_Keycode key) {
  switch (key) {
    case SDLK_F1:
      return scan_code::kF1;
    case SDLK_F2:
      return scan_code::kF2;
    case SDLK_F3:
      return scan_code::kF3;
    case SDLK_F4:
      return scan_code::kF4;
    case SDLK_F5:
      return scan_code::kF5;
    case SDLK_F6:
      return scan_code::kF6;
    case SDLK_F7:
      return scan_code::kF7;
    case SDLK_F8:
      return scan_code::kF8;
    case SDLK_F9:
      return scan_code::kF9;
    case SDLK_F10:
      return scan_code::kF10;
    case SDLK_F11:
      return scan_code::kF11;
    case SDLK_F12:
      return scan_code::kF12;
    case SDLK_HOME:
      return scan_code::kHome;
    case SDLK_UP:
      return scan_code::kUp;
    case SDLK_PAGEUP:
      return scan_code::kPageUp;
    case SDLK_LEFT:
      return scan_code::kLeft;
    case SDLK_RIGHT:
      return scan_code::kRight;
    case SDLK_END:
      return scan_code::kEnd;
    case SDLK_DOWN:
      return scan_code::kDown;
    case SDLK_PAGEDOWN:
      return scan_code::kPageDown;
    case SDLK_INSERT:
      return scan_code::kInsert;
    case SDLK_DELETE:
      return scan_code::kDelete;
    default:
      return 0;
  }
}

// Keys that give no text event of their own; printable characters come as text input.
void key_down(const SDL_Keysym& keysym, std::deque<unsigned char>& keys) {
  const SDL_Keycode key = keysym.sym;
  const bool control = (keysym.mod & KMOD_CTRL) != 0 && (keysym.mod & KMOD_ALT) == 0;
  if (control && key >= SDLK_a && key <= SDLK_z) {
    if (key == SDLK_c) {
      record_break();  // Ctrl-C in the window is Ctrl-Break, as on the terminal
      return;
    }
    keys.push_back(static_cast<unsigned char>(key - SDLK_a + 1));
    return;
  }
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      keys.push_back(13);
      return;
    case SDLK_ESCAPE:
      keys.push_back(27);
      return;
    case SDLK_BACKSPACE:
      keys.push_back(8);
      return;
    case SDLK_TAB:
      keys.push_back(9);
      return;
    default:
      break;
  }
  if (const int scan = extended_scan_code(key); scan != 0) {
    keys.push_back(0);
    keys.push_back(static_cast<unsigned char>(scan));
  }
}

// Text arrives as UTF-8; characters of one byte (up to U+00FF) are delivered as that byte.
void text_input(const char* text, std::deque<unsigned char>& keys) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (std::size_t i = 0; bytes[i] != 0;) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      keys.push_back(lead);
      ++i;
    } else if ((lead & 0xE0) == 0xC0 && bytes[i + 1] != 0) {
      const unsigned code = ((lead & 0x1Fu) << 6) | (bytes[i + 1] & 0x3Fu);
      if (code < 0x100) keys.push_back(static_cast<unsigned char>(code));
      i += 2;
    } else {
      ++i;
      while ((bytes[i] & 0xC0) == 0x80) ++i;  // a character the program's texts cannot hold
    }
  }
}

class WindowView : public LiveViewBackend {
 public:
  explicit WindowView(SDL_Window* window) : window_(window) {}
  ~WindowView() override { destroy(); }

  std::chrono::milliseconds frame_interval() const override { return kWindowFrameInterval; }

  void present(const FrameImage& image, bool picture_changed, std::string_view status,
               bool status_changed) override {
    if (window_ == nullptr) return;
    if (status_changed || !titled_) {
      sdl->SDL_SetWindowTitle(window_, std::string(status).c_str());
      titled_ = true;
    }
    if (!picture_changed && !needs_redraw_) return;
    needs_redraw_ = false;
    draw(image);
  }

  void collect_keys(std::deque<unsigned char>& keys) override {
    SDL_Event event;
    while (sdl->SDL_PollEvent(&event) != 0) {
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

  bool wait_for_dismissal(std::chrono::milliseconds longest) override {
    if (window_ == nullptr) return true;
    // Polled, not waited for: SDL 2.26's wait sends the window a wake-up event from a second
    // connection, which the X server may see after the window is gone, and Xlib then ends the
    // program over the error.
    SDL_Event event;
    while (sdl->SDL_PollEvent(&event) != 0)
      if (dismisses(event)) return true;
    std::this_thread::sleep_for(longest);
    return false;
  }

  void close(const FrameImage& image, std::string_view status) override {
    present(image, true, status, true);
    destroy();
  }

 private:
  // A fresh key press (a held key's repeats do not count) or a click ends the wait, as does
  // closing the window.
  bool dismisses(const SDL_Event& event) {
    switch (event.type) {
      case SDL_KEYDOWN:
        return event.key.repeat == 0;
      case SDL_MOUSEBUTTONDOWN:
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
  bool needs_redraw_ = true;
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
  SDL_Window* window =
      sdl->SDL_CreateWindow("lyapunov", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                            SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window == nullptr) {
    error = sdl->SDL_GetError();
    return nullptr;
  }
  return std::make_unique<WindowView>(window);
}

}  // namespace platform
