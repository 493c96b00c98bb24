/*
 * Loads SDL2 at run time and fills a table with one pointer for each name in
 * LYAPUNOV_SDL_FUNCTIONS, so a function added to that list is resolved here too.
 */
#include "platform/view/sdl_library.h"

#include <dlfcn.h>

namespace platform {

const SdlLibrary* sdl_library(std::string& reason) {
  // The process loads SDL once, when the first window opens, and keeps it.
  static SdlLibrary library;
  static bool loaded = false;
  static std::string failure;
  // A kept failure text also means the attempt was made: later calls report the same reason
  // without trying again.
  if (!loaded && failure.empty()) {
    constexpr const char* kLibraryName = "libSDL2-2.0.so.0";
    void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      failure = std::string("cannot load ") + kLibraryName + ": " + dlerror();
    } else {
// Only the first missing name is kept as the reason.
#define LYAPUNOV_SDL_RESOLVE(name)                                               \
  library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name)); \
  if (library.name == nullptr && failure.empty())                                \
    failure = kLibraryName + std::string(" has no " #name);
      LYAPUNOV_SDL_FUNCTIONS(LYAPUNOV_SDL_RESOLVE)
#undef LYAPUNOV_SDL_RESOLVE
      loaded = failure.empty();
    }
  }
  if (!loaded) {
    reason = failure;
    return nullptr;
  }
  return &library;
}

}  // namespace platform
