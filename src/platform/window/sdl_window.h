// The palmtop's screen in an SDL window: scaled by a whole factor, its pixels square or as
// tall as on the LCD, in one of the palettes. It redraws only when the picture changed or
// the window was uncovered or resized.
#pragma once

#include "platform/window/sdl_library.h"

#include <memory>
#include <string>

#include "platform/options/host_options.h"
#include "platform/screen/palette.h"
#include "platform/screen/screen_memory.h"

namespace kemu::platform {

// How tall a pixel of the LCD is for its width.
constexpr double lcd_pixel_height =
    static_cast<double>(lcd_pixel_height_parts) / lcd_pixel_width_parts;

struct WindowLook {
  std::optional<int> scale;  // none: the largest that fits the display, at least 2
  PixelAspect aspect = PixelAspect::lcd;
  Palette palette;
};

class SdlWindow {
 public:
  // Opens the window, or gives none and the reason (no display, for instance).
  static std::unique_ptr<SdlWindow> open(const WindowLook& look, std::string& error);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Shows the screen unless the window already shows exactly this picture.
  void present(const ScreenMemory& screen);
  // The next present draws even an unchanged picture (the window was uncovered or resized).
  void mark_stale() { stale_ = true; }
  void toggle_fullscreen();
  Uint32 id() const { return sdl().SDL_GetWindowID(window_); }

 private:
  SdlWindow(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture,
            const WindowLook& look);
  void draw(const ScreenMemory& screen);
  SDL_Rect picture_area() const;

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  WindowLook look_;
  ScreenMemory shown_{};
  bool stale_ = true;
};

// The window size, in host pixels, for a scale and an aspect.
SDL_Point window_size(int scale, PixelAspect aspect);

}  // namespace kemu::platform
