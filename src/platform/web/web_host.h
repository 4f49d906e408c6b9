// The web backend: the headless machine shown on the player page's canvas, with keys from
// the page and waits that hand the browser its turn (Asyncify), so painting, keys and sound
// go on while a script waits or computes. The page gets its turn only at the polls of the
// Ctrl-Break flag (the interpreter's statement loop, the loader, long statements) and in
// waits, never inside a key or clock reading, so the expression code needs no Asyncify
// instrumentation (web/web.cmake leaves it out).
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/headless_host.h"
#include "platform/shared/in_process_channels.h"
#include "platform/window/dom_keys.h"

namespace kemu::platform {

class WebHost final : public HeadlessHost {
 public:
  WebHost(const HostOptions& options, std::vector<TypedKey> typed_keys, FilePointer console_log);
  ~WebHost() override;

  // A key from the page, NAME as one item of a key script ("a", "enter", "ctrl-break");
  // false when NAME is none.
  bool queue_key(std::string_view name);
  // A key press of the page, taken as the window takes keys; false when it types nothing.
  bool queue_page_key(std::string_view dom_key, PageModifiers modifiers);
  // The screen as --screenshot=x.pbm writes it now.
  std::string screenshot_pbm() const;
  // Variables are shared with the built-in programs inside the page.
  SharedChannels& shared_channels() override { return channels_; }
  // The page's messages are no terminal: no progress counter while a script loads.
  bool standard_error_is_terminal() override { return false; }
  bool break_flag() override;

 protected:
  std::int64_t longest_quiet_stretch() const override;
  void before_idle() override;
  void sleep_real_until(std::int64_t wake_us) override;
  void await_news() override;
  void file_replaced(const std::filesystem::path& path) override;

 private:
  // Hands the page its turn for up to `ms` milliseconds; true when a key came meanwhile.
  bool breathe(int ms);
  bool breath_due() const;
  bool take_queued_keys();
  // Paints the screen on the page when it differs from what the page shows.
  void present();

  std::deque<TypedKey> queued_;
  double next_breath_ms_ = 0;
  Palette palette_;
  InProcessSharedChannels channels_;
  std::string frame_;
  std::string presented_frame_;
};

}  // namespace kemu::platform
