// The library is opened once and stays loaded until the process ends: SDL's own threads
// may still run while the program shuts down.
#include "platform/window/sdl_library.h"

#include <dlfcn.h>

#include <optional>

namespace kemu::platform {

namespace {

constexpr const char* sdl_library_name = "libSDL2-2.0.so.0";

SdlLibrary library;

// The reason loading failed, or nothing when it succeeded.
std::optional<std::string> open_library() {
  void* handle = dlopen(sdl_library_name, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return std::string(dlerror());
#define KEMU_SDL_RESOLVE(name)                                              \
  library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
  if (!library.name) return std::string(sdl_library_name) + " has no " #name;
  KEMU_SDL_FUNCTIONS(KEMU_SDL_RESOLVE)
#undef KEMU_SDL_RESOLVE
  return std::nullopt;
}

}  // namespace

bool load_sdl_library(std::string& error) {
  static const std::optional<std::string> failure = open_library();
  if (failure) error = *failure;
  return !failure;
}

const SdlLibrary& sdl() {
  return library;
}

}  // namespace kemu::platform
