// The window backend: the headless machine, shown in an SDL window that takes the keyboard.
// It only presents: the screen bytes, the key buffer and the clock stay the headless
// host's. While the script waits, the process sleeps on the window's events.
#pragma once

#include <memory>

#include "platform/headless_host.h"
#include "platform/window/sdl_keys.h"
#include "platform/window/sdl_window.h"

namespace kemu::platform {

class WindowHost : public HeadlessHost {
 public:
  WindowHost(const HostOptions& options, std::vector<TypedKey> typed_keys, FilePointer console_log,
             std::unique_ptr<SdlWindow> window);

  // The title names the script while it runs.
  FilePointer open_script(std::string_view name) override;
  // With --hold, the window stays on the last screen until a key is pressed or it is closed.
  void hold_the_end(const std::string& fault_at) override;

 protected:
  void after_poll() override;
  // A person at the window can always press a key.
  bool key_may_come() override { return true; }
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
  bool take_window_key(KeyAction action);
  // A key while the end is held: true when it ends the hold.
  bool take_key_while_held(const SDL_KeyboardEvent& key);
  bool take_text(const char* text);
  bool notice_lost_window();
  void close_window();
  void present();

  std::unique_ptr<SdlWindow> window_;
  Uint64 next_look_ms_ = 0;
  bool hold_wanted_;
  bool holding_ = false;
  std::string script_name_;  // of the script opened last, as it was named
};

// Opens the window unless the options say --headless; without a display, says so once on
// standard error and gives none.
std::unique_ptr<SdlWindow> open_window_if_wanted(const HostOptions& options);

}  // namespace kemu::platform
