// SDL2, loaded only when a window is to be opened: linking it would load the library and the
// forty-odd libraries it needs at every start, a few milliseconds, also when no window is used.
#pragma once

#include <SDL.h>

#include <string>

namespace platform {

// The SDL functions the window view calls.
#define LYAPUNOV_SDL_FUNCTIONS(X)       \
  X(SDL_SetHint)                        \
  X(SDL_InitSubSystem)                  \
  X(SDL_QuitSubSystem)                  \
  X(SDL_GetError)                       \
  X(SDL_GetCurrentVideoDriver)          \
  X(SDL_CreateWindow)                   \
  X(SDL_DestroyWindow)                  \
  X(SDL_SetWindowTitle)                 \
  X(SDL_GetWindowSurface)               \
  X(SDL_GetWindowSize)                  \
  X(SDL_UpdateWindowSurface)            \
  X(SDL_PollEvent)                      \
  X(SDL_CreateRGBSurfaceWithFormatFrom) \
  X(SDL_CreateRGBSurfaceWithFormat)     \
  X(SDL_UpperBlit)                      \
  X(SDL_UpperBlitScaled)                \
  X(SDL_FillRect)                       \
  X(SDL_MapRGB)                         \
  X(SDL_FreeSurface)

struct SdlLibrary {
#define LYAPUNOV_SDL_POINTER(name) decltype(&::name) name = nullptr;
  LYAPUNOV_SDL_FUNCTIONS(LYAPUNOV_SDL_POINTER)
#undef LYAPUNOV_SDL_POINTER
};

// Loads the library on first use; nullptr with the reason when it cannot be loaded.
const SdlLibrary* sdl_library(std::string& reason);

}  // namespace platform
