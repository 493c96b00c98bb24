/*
 * Turns SDL's keyboard and text events into the bytes the console's key queue holds. SDL reports a
 * printable character as a text event besides the key press, so the work is split: key_down takes
 * the Ctrl-letters, the few control keys and the keys with a scan code, and text_input takes the
 * characters. Both append to the caller's queue, so keys stay in the order in which the events are
 * handed in.
 */
#include "platform/view/sdl_keys.h"

#include "platform/console/pc_keys.h"
#include "platform/os/signals.h"

namespace platform {
namespace {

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

}  // namespace

void key_down(const SDL_Keysym& keysym, std::deque<unsigned char>& keys) {
  const SDL_Keycode key = keysym.sym;
  // With Alt held as well, the key is no control code: Ctrl-Alt-A falls through to the end and
  // adds nothing.
  const bool control = (keysym.mod & KMOD_CTRL) != 0 && (keysym.mod & KMOD_ALT) == 0;
  if (control && key >= SDLK_a && key <= SDLK_z) {
    if (key == SDLK_c) {
      record_break();  // Ctrl-C in the window is Ctrl-Break, as on the terminal
      return;
    }
    // SDL's letter key codes are consecutive, so Ctrl-A gives 1 and Ctrl-Z 26.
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
  // The 0 must come first, as it marks the following byte as a scan code. A printable key yields 0
  // here and adds nothing, or it would arrive twice.
  if (const int scan = extended_scan_code(key); scan != 0) {
    keys.push_back(0);
    keys.push_back(static_cast<unsigned char>(scan));
  }
}

bool goes_back(const SDL_KeyboardEvent& key) {
  return key.repeat == 0 &&
         (key.keysym.sym == SDLK_BACKSPACE || key.keysym.sym == SDLK_KP_BACKSPACE);
}

void text_input(const char* text, std::deque<unsigned char>& keys) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (std::size_t i = 0; bytes[i] != 0;) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      keys.push_back(lead);
      ++i;
    } else if ((lead & 0xE0) == 0xC0 && bytes[i + 1] != 0) {
      // For example C3 A9 gives (3 << 6) | 0x29 = 0xE9. A code of 0x100 or more is dropped, but
      // both its bytes are still skipped.
      const unsigned code = ((lead & 0x1Fu) << 6) | (bytes[i + 1] & 0x3Fu);
      if (code < 0x100) keys.push_back(static_cast<unsigned char>(code));
      i += 2;
    } else {
      // The skipping ends at the terminating zero too, as that is no continuation byte.
      ++i;
      while ((bytes[i] & 0xC0) == 0x80) ++i;  // a character the program's texts cannot hold
    }
  }
}

}  // namespace platform
