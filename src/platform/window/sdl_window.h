// The palmtop's screen in an SDL window: as large as the window's drawable area allows in
// the screen's proportions, its pixels square or as tall as on the LCD, in one of the
// palettes, the rest of the window in the glass colour. It redraws only when the picture
// changed or the window was uncovered or resized.
#pragma once

#include "platform/window/sdl_library.h"

#include <memory>
#include <string>

#include "platform/options/host_options.h"
#include "platform/screen/palette.h"
#include "platform/screen/screen_memory.h"

struct SDL_SysWMmsg;
struct _XDisplay;  // Xlib's Display

namespace kemu::platform {

// How tall a pixel of the LCD is for its width.
constexpr double lcd_pixel_height =
    static_cast<double>(lcd_pixel_height_parts) / lcd_pixel_width_parts;

struct WindowLook {
  std::optional<int> scale;  // none: the largest that fits the display, at least 2
  PixelAspect aspect = PixelAspect::lcd;
  Palette palette;
  bool fullscreen = false;  // at the start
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
  // Full screen and back. A window manager makes the window full screen; without one (a
  // bare X server, a kiosk) the window itself takes the screen's place and size.
  void toggle_fullscreen();
  void set_title(const std::string& title);
  // A window system's own event, looked at for the window's end.
  void take_system_event(const SDL_SysWMmsg& message);
  // Another client destroyed the window, or the display went away.
  bool lost() const;

 private:
  SdlWindow(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture,
            const WindowLook& look);
  void watch_x_connection();
  bool window_manager_takes_fullscreen() const;
  void fill_screen_itself();
  void leave_fullscreen();
  void draw(const ScreenMemory& screen);
  SDL_Rect picture_area() const;

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  WindowLook look_;
  ScreenMemory shown_{};
  bool stale_ = true;
  _XDisplay* x_display_ = nullptr;  // the X connection, when SDL shows the window on X
  bool fills_screen_itself_ = false;
  SDL_Rect windowed_area_{};  // where the window was before it filled the screen itself
};

// The window size, in host pixels, for a scale and an aspect.
SDL_Point window_size(int scale, PixelAspect aspect);

}  // namespace kemu::platform
