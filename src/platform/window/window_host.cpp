// The window backend's event loop: events are taken, and the picture refreshed, every few
// milliseconds of a running script and at once whenever the script starts to wait.
#include "platform/window/window_host.h"
#include "platform/window/window_choice.h"

#include <algorithm>
#include <cstdio>

namespace kemu::platform {

namespace {

// A look at the window costs a clock read; the interpreter polls far more often than that.
constexpr unsigned polls_between_looks = 256;
// One display frame: how stale the picture may grow while a script computes.
constexpr Uint64 look_interval_ms = 16;
// A wait sleeps on the window's events in slices this long, so a signal is seen soon.
constexpr std::int64_t longest_event_wait_ms = 10;

}  // namespace

WindowHost::WindowHost(const HostOptions& options, std::vector<TypedKey> typed_keys,
                       FilePointer console_log, std::unique_ptr<SdlWindow> window)
    : HeadlessHost(options, std::move(typed_keys), std::move(console_log)),
      window_(std::move(window)),
      hold_wanted_(options.hold) {
  want_poll_hooks();
}

FilePointer WindowHost::open_script(std::string_view name) {
  script_name_ = name;
  if (window_) window_->set_title("KEMU - " + script_name_);
  return HeadlessHost::open_script(name);
}

// Keys already waiting belong to the show, not to the look at its end. A signal ends the
// hold; SIGTERM and SIGHUP then end the process as they would have.
void WindowHost::hold_the_end(const std::string& fault_at) {
  if (!hold_wanted_ || script_name_.empty() || last_script_met_ctrl_break()) return;
  take_events();
  if (!window_ || host_signal_pending()) return;
  const std::string outcome =
      fault_at.empty() ? "finished (press a key)" : "stopped at " + fault_at;
  window_->set_title("KEMU - " + script_name_ + " - " + outcome);
  holding_ = true;
  while (window_ && holding_ && !host_signal_pending())
    wait_for_news(longest_event_wait_ms);
  holding_ = false;
  poll();
}

// A look at the clock after every polls_between_looks polls at most.
std::int64_t WindowHost::longest_quiet_stretch() const {
  return window_ ? polls_between_looks - 1 : HeadlessHost::longest_quiet_stretch();
}

void WindowHost::after_poll() {
  if (!window_) return;
  const Uint64 now_ms = sdl().SDL_GetTicks64();
  if (now_ms < next_look_ms_) return;
  next_look_ms_ = now_ms + look_interval_ms;
  take_events();
  present();
}

void WindowHost::before_idle() {
  take_events();
  present();
}

void WindowHost::sleep_real_until(std::int64_t wake_us) {
  while (window_ && !host_signal_pending()) {
    const std::int64_t left_ms = (wake_us - now_us() + 999) / 1000;
    if (left_ms <= 0 || wait_for_news(std::min(left_ms, longest_event_wait_ms))) return;
  }
  if (!window_ && !host_signal_pending()) HeadlessHost::sleep_real_until(wake_us);
}

void WindowHost::await_news() {
  while (window_ && !host_signal_pending()) {
    if (wait_for_news(longest_event_wait_ms)) return;
  }
  if (!window_ && !host_signal_pending()) HeadlessHost::await_news();
}

bool WindowHost::wait_for_news(std::int64_t timeout_ms) {
  SDL_Event event;
  bool news = false;
  if (sdl().SDL_WaitEventTimeout(&event, static_cast<int>(timeout_ms))) news = take_event(event);
  news = take_events() || news;
  present();
  return news;
}

bool WindowHost::take_events() {
  bool news = false;
  SDL_Event event;
  while (window_ && sdl().SDL_PollEvent(&event))
    news |= take_event(event);
  return notice_lost_window() || news;
}

// A window destroyed by another client, or a display that went away, ends the program as a
// close does.
bool WindowHost::notice_lost_window() {
  if (!window_ || !window_->lost()) return false;
  close_window();
  return true;
}

bool WindowHost::take_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      close_window();
      return true;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        close_window();
        return true;
      }
      window_->mark_stale();
      return false;
    case SDL_KEYDOWN:
      return take_key_press(event.key);
    case SDL_TEXTINPUT:
      return !holding_ && take_text(event.text.text);
    case SDL_SYSWMEVENT:
      window_->take_system_event(*event.syswm.msg);
      return false;
    default:
      return false;
  }
}

bool WindowHost::take_key_press(const SDL_KeyboardEvent& key) {
  if (holding_) return take_key_while_held(key);
  const std::optional<TranslatedKey> translated =
      translate_key_press(key.keysym.sym, key.keysym.mod);
  if (!translated) return false;
  switch (translated->action) {
    case KeyAction::type_key:
      type_host_key(translated->key_word);
      return true;
    case KeyAction::ctrl_break:
      press_ctrl_break();
      return true;
    case KeyAction::toggle_fullscreen:
    case KeyAction::save_screenshot:
      return take_window_key(translated->action);
  }
  return false;
}

// The keys that belong to the window itself: never news for the script.
bool WindowHost::take_window_key(KeyAction action) {
  if (action == KeyAction::toggle_fullscreen)
    window_->toggle_fullscreen();
  else
    save_screen_as_png();
  return false;
}

// F11, Alt+Enter and F12 keep their use, a modifier alone and a held key's repeats do
// nothing; any other key ends the hold.
bool WindowHost::take_key_while_held(const SDL_KeyboardEvent& key) {
  if (key.repeat || is_modifier_key(key.keysym.sym)) return false;
  const std::optional<TranslatedKey> translated =
      translate_key_press(key.keysym.sym, key.keysym.mod);
  if (translated && (translated->action == KeyAction::toggle_fullscreen ||
                     translated->action == KeyAction::save_screenshot))
    return take_window_key(translated->action);
  holding_ = false;
  return true;
}

// Text typed with Ctrl or the left Alt held came as a key press already.
bool WindowHost::take_text(const char* text) {
  if (sdl().SDL_GetModState() & (KMOD_CTRL | KMOD_LALT)) return false;
  const std::vector<std::uint16_t> words = translate_text(text);
  for (const std::uint16_t word : words)
    type_host_key(word);
  return !words.empty();
}

// Closing the window is a Ctrl-Break: the script stops, and with it the program.
void WindowHost::close_window() {
  window_.reset();
  stop_program();
}

void WindowHost::present() {
  if (window_) window_->present(screen());
}

std::unique_ptr<SdlWindow> open_window_if_wanted(const HostOptions& options) {
  if (options.headless) return nullptr;
  std::string error;
  std::unique_ptr<SdlWindow> window = SdlWindow::open(
      {options.scale, options.aspect, palette_colours(options.palette), options.fullscreen}, error);
  if (!window) std::fprintf(stderr, "kemu: %s; running headless\n", error.c_str());
  return window;
}

std::unique_ptr<HeadlessHost> open_window_host(const HostOptions& options,
                                               std::vector<TypedKey>& typed_keys,
                                               FilePointer& console_log) {
  std::unique_ptr<SdlWindow> window = open_window_if_wanted(options);
  if (!window) return nullptr;
  return std::make_unique<WindowHost>(options, std::move(typed_keys), std::move(console_log),
                                      std::move(window));
}

}  // namespace kemu::platform
