// SDL2, loaded when a window or live sound is first wanted. Linking it would load SDL and
// its fifty-odd libraries (X, Wayland, sound servers) at every start, which costs a headless
// run several times the work of a short script.
#pragma once

#include <SDL.h>

#include <string>

// As SDL_syswm.h declares it; that header brings all of Xlib's names along.
struct SDL_SysWMinfo;
extern "C" SDL_bool SDL_GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info);

namespace kemu::platform {

// Every SDL function the host layer calls.
// clang-format off
#define KEMU_SDL_FUNCTIONS(X) \
  X(SDL_CloseAudioDevice) \
  X(SDL_CreateRenderer) \
  X(SDL_CreateTexture) \
  X(SDL_CreateWindow) \
  X(SDL_DestroyRenderer) \
  X(SDL_DestroyTexture) \
  X(SDL_DestroyWindow) \
  X(SDL_EventState) \
  X(SDL_GetCurrentVideoDriver) \
  X(SDL_GetDisplayBounds) \
  X(SDL_GetDisplayUsableBounds) \
  X(SDL_GetError) \
  X(SDL_GetModState) \
  X(SDL_GetRendererOutputSize) \
  X(SDL_GetTicks64) \
  X(SDL_GetWindowDisplayIndex) \
  X(SDL_GetWindowFlags) \
  X(SDL_GetWindowID) \
  X(SDL_GetWindowPosition) \
  X(SDL_GetWindowSize) \
  X(SDL_GetWindowWMInfo) \
  X(SDL_InitSubSystem) \
  X(SDL_LockTexture) \
  X(SDL_OpenAudioDevice) \
  X(SDL_PauseAudioDevice) \
  X(SDL_PollEvent) \
  X(SDL_QuitSubSystem) \
  X(SDL_RaiseWindow) \
  X(SDL_RenderClear) \
  X(SDL_RenderCopy) \
  X(SDL_RenderPresent) \
  X(SDL_SetHint) \
  X(SDL_SetRenderDrawColor) \
  X(SDL_SetWindowFullscreen) \
  X(SDL_SetWindowPosition) \
  X(SDL_SetWindowSize) \
  X(SDL_SetWindowTitle) \
  X(SDL_UnlockTexture) \
  X(SDL_WaitEventTimeout)
// clang-format on

struct SdlLibrary {
#define KEMU_SDL_POINTER(name) decltype(&::name) name = nullptr;
  KEMU_SDL_FUNCTIONS(KEMU_SDL_POINTER)
#undef KEMU_SDL_POINTER
};

// Loads the library on the first call (later calls give the same answer); false, with the
// reason in `error`, when it or one of its functions is missing.
bool load_sdl_library(std::string& error);

// The loaded library's functions: only after load_sdl_library succeeded.
const SdlLibrary& sdl();

}  // namespace kemu::platform
