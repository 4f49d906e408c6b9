// The window: the screen bytes are expanded into a texture in the palette's colours and
// stretched over the window with nearest-neighbour sampling, so every LCD pixel stays sharp.
#include "platform/window/sdl_window.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/window/x11_watch.h"

namespace kemu::platform {

namespace {

constexpr int smallest_fitting_scale = 2;

double height_factor(PixelAspect aspect) {
  return aspect == PixelAspect::lcd ? lcd_pixel_height : 1.0;
}

Uint32 argb(const Rgb& colour) {
  return 0xFF000000u | (Uint32{colour.red} << 16) | (Uint32{colour.green} << 8) | colour.blue;
}

// The largest whole scale whose window fits the usable part of the first display.
int fitting_scale(PixelAspect aspect) {
  SDL_Rect usable{};
  if (sdl().SDL_GetDisplayUsableBounds(0, &usable) != 0) return smallest_fitting_scale;
  int scale = smallest_fitting_scale;
  while (true) {
    const SDL_Point size = window_size(scale + 1, aspect);
    if (size.x > usable.w || size.y > usable.h) break;
    ++scale;
  }
  return scale;
}

// SDL falls back to drivers that show nothing when no display is there; those count only
// when asked for by name.
bool names_a_display() {
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("SDL_VIDEODRIVER");
}

bool shows_nothing(std::string_view driver) {
  return !std::getenv("SDL_VIDEODRIVER") && (driver == "offscreen" || driver == "dummy");
}

}  // namespace

SDL_Point window_size(int scale, PixelAspect aspect) {
  return {screen_width_px * scale,
          static_cast<int>(std::lround(screen_height_px * scale * height_factor(aspect)))};
}

std::unique_ptr<SdlWindow> SdlWindow::open(const WindowLook& look, std::string& error) {
  if (!names_a_display()) {
    error = "no display";
    return nullptr;
  }
  if (!load_sdl_library(error)) {
    error = "cannot open a window (" + error + ")";
    return nullptr;
  }
  // The host's own signal handlers stay: SIGINT is the Ctrl-Break key.
  sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  catch_x_errors();
  if (sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window (") + sdl().SDL_GetError() + ")";
    return nullptr;
  }
  if (shows_nothing(sdl().SDL_GetCurrentVideoDriver())) {
    sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "no display";
    return nullptr;
  }
  sdl().SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  const int scale = look.scale.value_or(fitting_scale(look.aspect));
  const SDL_Point size = window_size(scale, look.aspect);
  SDL_Window* window =
      sdl().SDL_CreateWindow("KEMU", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer = window ? sdl().SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture = renderer ? sdl().SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                            SDL_TEXTUREACCESS_STREAMING,
                                                            screen_width_px, screen_height_px)
                                  : nullptr;
  if (!texture) {
    error = std::string("cannot open a window (") + sdl().SDL_GetError() + ")";
    if (renderer) sdl().SDL_DestroyRenderer(renderer);
    if (window) sdl().SDL_DestroyWindow(window);
    sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  std::unique_ptr<SdlWindow> opened(new SdlWindow(window, renderer, texture, look));
  opened->watch_x_connection();
  if (look.fullscreen) opened->toggle_fullscreen();
  return opened;
}

SdlWindow::SdlWindow(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture,
                     const WindowLook& look)
    : window_(window), renderer_(renderer), texture_(texture), look_(look) {}

// A window that is gone stays as it is: SDL would wait for it to be unmapped, which never
// happens to a destroyed window, nor over a broken connection.
SdlWindow::~SdlWindow() {
  if (lost()) return;
  sdl().SDL_DestroyTexture(texture_);
  sdl().SDL_DestroyRenderer(renderer_);
  sdl().SDL_DestroyWindow(window_);
  sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::present(const ScreenMemory& screen) {
  if (!stale_ && screen == shown_) return;
  shown_ = screen;
  stale_ = false;
  draw(screen);
}

void SdlWindow::toggle_fullscreen() {
  stale_ = true;
  if (fills_screen_itself_ || (sdl().SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN))
    leave_fullscreen();
  else if (window_manager_takes_fullscreen())
    sdl().SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  else
    fill_screen_itself();
}

void SdlWindow::set_title(const std::string& title) {
  sdl().SDL_SetWindowTitle(window_, title.c_str());
}

void SdlWindow::take_system_event(const SDL_SysWMmsg& message) {
  if (x_display_ && message.subsystem == SDL_SYSWM_X11) note_x_event(message.msg.x11.event);
}

bool SdlWindow::lost() const {
  return x_display_ && x_window_lost();
}

// On X, the window's end is seen in the connection's own events and errors.
void SdlWindow::watch_x_connection() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!sdl().SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
  x_display_ = info.info.x11.display;
  watch_x_window(info.info.x11.display, info.info.x11.window);
  sdl().SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

// SDL asks the window manager for full screen; on X without a manager nobody would grant
// it, and SDL would draw for a screen-sized window that is not.
bool SdlWindow::window_manager_takes_fullscreen() const {
  return !x_display_ || x_window_manager_running(x_display_);
}

void SdlWindow::fill_screen_itself() {
  SDL_Rect screen{};
  if (sdl().SDL_GetDisplayBounds(sdl().SDL_GetWindowDisplayIndex(window_), &screen) != 0) return;
  sdl().SDL_GetWindowPosition(window_, &windowed_area_.x, &windowed_area_.y);
  sdl().SDL_GetWindowSize(window_, &windowed_area_.w, &windowed_area_.h);
  sdl().SDL_SetWindowPosition(window_, screen.x, screen.y);
  sdl().SDL_SetWindowSize(window_, screen.w, screen.h);
  sdl().SDL_RaiseWindow(window_);
  fills_screen_itself_ = true;
}

void SdlWindow::leave_fullscreen() {
  if (fills_screen_itself_) {
    sdl().SDL_SetWindowSize(window_, windowed_area_.w, windowed_area_.h);
    sdl().SDL_SetWindowPosition(window_, windowed_area_.x, windowed_area_.y);
    fills_screen_itself_ = false;
  } else {
    sdl().SDL_SetWindowFullscreen(window_, 0);
  }
}

void SdlWindow::draw(const ScreenMemory& screen) {
  void* pixels = nullptr;
  int pitch = 0;
  if (sdl().SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
  const Uint32 colours[2] = {argb(look_.palette.clear), argb(look_.palette.set)};
  for (int row = 0; row < screen_height_px; ++row) {
    auto* line = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(pixels) + row * pitch);
    for (int column = 0; column < screen_row_bytes; ++column) {
      const std::uint8_t byte = screen[screen_offset(column, row)];
      for (int bit = 0; bit < 8; ++bit)
        line[column * 8 + bit] = colours[(byte >> (7 - bit)) & 1];
    }
  }
  sdl().SDL_UnlockTexture(texture_);
  const Rgb& clear = look_.palette.clear;
  sdl().SDL_SetRenderDrawColor(renderer_, clear.red, clear.green, clear.blue, 0xFF);
  sdl().SDL_RenderClear(renderer_);
  const SDL_Rect area = picture_area();
  sdl().SDL_RenderCopy(renderer_, texture_, nullptr, &area);
  sdl().SDL_RenderPresent(renderer_);
}

// The largest area of the screen's proportions that fits the window, centred.
SDL_Rect SdlWindow::picture_area() const {
  int width = 0;
  int height = 0;
  sdl().SDL_GetRendererOutputSize(renderer_, &width, &height);
  const double proportions = screen_width_px / (screen_height_px * height_factor(look_.aspect));
  int area_width = width;
  int area_height = static_cast<int>(std::lround(width / proportions));
  if (area_height > height) {
    area_height = height;
    area_width = static_cast<int>(std::lround(height * proportions));
  }
  return {(width - area_width) / 2, (height - area_height) / 2, area_width, area_height};
}

}  // namespace kemu::platform
