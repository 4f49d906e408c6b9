// The window backend: the headless machine, shown in an SDL window that takes the keyboard.
// It only presents: the screen bytes, the key buffer and the clock stay the headless
// host's. While the script waits, the process sleeps on the window's events.
#pragma once

#include <memory>

#include "platform/headless_host.h"
#include "platform/window/sdl_window.h"

namespace kemu::platform {

class WindowHost : public HeadlessHost {
 public:
  WindowHost(const HostOptions& options, std::vector<TypedKey> typed_keys, FilePointer console_log,
             std::unique_ptr<SdlWindow> window);

 protected:
  void after_poll() override;
  std::int64_t longest_quiet_stretch() const override;
  void before_idle() override;
  void sleep_real_until(std::int64_t wake_us) override;
  void await_news() override;

 private:
  // Takes every waiting event; true when one of them was news for the script (a key, a
  // Ctrl-Break, the window closing).
  bool take_events();
  // Waits up to `timeout_ms` for the window's events, takes them and refreshes the picture;
  // true when one of them was news.
  bool wait_for_news(std::int64_t timeout_ms);
  bool take_event(const SDL_Event& event);
  bool take_key_press(const SDL_KeyboardEvent& key);
  bool take_text(const char* text);
  void close_window();
  void present();

  std::unique_ptr<SdlWindow> window_;
  Uint64 next_look_ms_ = 0;
};

// Opens the window unless the options say --headless; without a display, says so once on
// standard error and gives none.
std::unique_ptr<SdlWindow> open_window_if_wanted(const HostOptions& options);

}  // namespace kemu::platform
