// The window's key events as the console's key codes: a character as its byte, a key without
// one (cursor and function keys) as 0 and its scan code, as the keyboard delivers them.
#pragma once

#include <SDL.h>

#include <deque>

namespace platform {

// Keys that give no text event of their own; printable characters come as text input.
void key_down(const SDL_Keysym& keysym, std::deque<unsigned char>& keys);
// Backspace pressed afresh (not a held key's repeat): over the waiting picture, back to the view
// before.
bool goes_back(const SDL_KeyboardEvent& key);
// Text arrives as UTF-8; characters of one byte (up to U+00FF) are delivered as that byte.
void text_input(const char* text, std::deque<unsigned char>& keys);

}  // namespace platform
