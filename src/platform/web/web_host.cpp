// The web backend: presents the headless machine on the page and takes the page's keys.
#include "platform/web/web_host.h"

#include <emscripten.h>

#include "platform/capture/screenshot.h"
#include "platform/web/web_audio.h"
#include "platform/window/window_choice.h"

namespace kemu::platform {

namespace {

// How often a computing script lets the page paint and take keys: a frame at 60 Hz.
constexpr double breath_interval_ms = 16;
// The longest single sleep of a wait, so that keys and the Break button are seen soon.
constexpr int longest_wait_ms = 16;

WebHost* running_host = nullptr;
// The screen when the last run ended, for the page to ask after the end.
std::string final_screen_pbm;

std::uint32_t packed(Rgb colour) {
  return (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) | colour.blue;
}

}  // namespace

// The page paints the screen's bits in the two colours (0xRRGGBB) when it defines
// Module.kemuPresent.
EM_JS(void, kemu_web_present, (const std::uint8_t* bits, int bytes, int clear, int set), {
  if (Module.kemuPresent) Module.kemuPresent(HEAPU8.subarray(bits, bits + bytes), clear, set);
});

// The page keeps the file's new bytes across reloads when it defines Module.kemuFileWritten.
EM_JS(void, kemu_web_file_written, (const char* path), {
  if (Module.kemuFileWritten) Module.kemuFileWritten(UTF8ToString(path));
});

// Gives the page one turn at once: its events and, when a frame is due, its painting. A
// message to itself comes back without the 4 ms that browsers make a repeated zero timeout
// wait.
// clang-format off
EM_ASYNC_JS(void, kemu_web_yield, (), {
  await new Promise((resume) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resume();
    channel.port2.postMessage(0);
  });
});
// clang-format on

WebHost::WebHost(const HostOptions& options, std::vector<TypedKey> typed_keys,
                 FilePointer console_log)
    : HeadlessHost(options, std::move(typed_keys), std::move(console_log)),
      palette_(palette_colours(options.palette)) {
  running_host = this;
}

WebHost::~WebHost() {
  present();
  final_screen_pbm = screenshot_pbm();
  running_host = nullptr;
}

bool WebHost::queue_key(std::string_view name) {
  KeyScript parsed = parse_key_script(name);
  if (!parsed.error.empty() || parsed.keys.size() != 1) return false;
  queued_.push_back(parsed.keys.front());
  return true;
}

bool WebHost::queue_page_key(std::string_view dom_key, PageModifiers modifiers) {
  const std::vector<PageKey> keys = translate_page_key(dom_key, modifiers);
  for (const PageKey& key : keys)
    queued_.push_back(TypedKey{.key_word = key.key_word, .ctrl_break = key.ctrl_break});
  return !keys.empty();
}

std::string WebHost::screenshot_pbm() const {
  return encode_pbm(screen());
}

bool WebHost::take_queued_keys() {
  const bool news = !queued_.empty();
  while (!queued_.empty()) {
    const TypedKey key = queued_.front();
    queued_.pop_front();
    if (key.ctrl_break)
      press_ctrl_break();
    else
      type_host_key(key.key_word);
  }
  return news;
}

void WebHost::present() {
  // The screen's two banks hold alternate rows; the page gets them in order, as a PBM has them.
  frame_.clear();
  for (int row = 0; row < screen_height_px; ++row)
    frame_ += screen_row(screen(), row);
  if (frame_ == presented_frame_) return;
  presented_frame_ = frame_;
  kemu_web_present(reinterpret_cast<const std::uint8_t*>(frame_.data()),
                   static_cast<int>(frame_.size()), static_cast<int>(packed(palette_.clear)),
                   static_cast<int>(packed(palette_.set)));
}

bool WebHost::breathe(int ms) {
  present();
  play_due_web_audio();
  if (ms > 0)
    emscripten_sleep(static_cast<unsigned>(ms));
  else
    kemu_web_yield();
  next_breath_ms_ = emscripten_get_now() + breath_interval_ms;
  return take_queued_keys();
}

bool WebHost::breath_due() const {
  return emscripten_get_now() >= next_breath_ms_;
}

// A poll that finds the page's turn due (a key or clock reading, which never hands it over)
// lets no quiet polls go by, so the interpreter's next statement polls the flag here.
std::int64_t WebHost::longest_quiet_stretch() const {
  return breath_due() ? 0 : quiet_stretch_polls;
}

bool WebHost::break_flag() {
  if (breath_due()) breathe(0);
  return HeadlessHost::break_flag();
}

void WebHost::before_idle() {
  take_queued_keys();
  present();
}

void WebHost::sleep_real_until(std::int64_t wake_us) {
  for (;;) {
    const std::int64_t left_ms = (wake_us - now_us() + 999) / 1000;
    if (left_ms <= 0 || breathe(static_cast<int>(std::min<std::int64_t>(left_ms, longest_wait_ms))))
      return;
  }
}

void WebHost::await_news() {
  while (!breathe(longest_wait_ms)) {
  }
}

void WebHost::file_replaced(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::weakly_canonical(path, error);
  kemu_web_file_written((error ? path : absolute).c_str());
}

// The page is this build's window: every run shows on it.
std::unique_ptr<HeadlessHost> open_window_host(const HostOptions& options,
                                               std::vector<TypedKey>& typed_keys,
                                               FilePointer& console_log) {
  return std::make_unique<WebHost>(options, std::move(typed_keys), std::move(console_log));
}

}  // namespace kemu::platform

// What the page calls, also while a script waits.
extern "C" {

EMSCRIPTEN_KEEPALIVE int kemu_web_key(const char* name) {
  return kemu::platform::running_host && kemu::platform::running_host->queue_key(name);
}

// A key press of the page: KeyboardEvent.key and the modifiers held (1 Shift, 2 Ctrl, 4 Alt).
EMSCRIPTEN_KEEPALIVE int kemu_web_page_key(const char* dom_key, int modifiers) {
  return kemu::platform::running_host &&
         kemu::platform::running_host->queue_page_key(dom_key, {.shift = (modifiers & 1) != 0,
                                                                .control = (modifiers & 2) != 0,
                                                                .alt = (modifiers & 4) != 0});
}

// The PBM's bytes in a buffer that stays until the next call; its length in `length`.
EMSCRIPTEN_KEEPALIVE const char* kemu_web_screenshot_pbm(int* length) {
  static std::string shot;
  shot = kemu::platform::running_host ? kemu::platform::running_host->screenshot_pbm()
                                      : kemu::platform::final_screen_pbm;
  *length = static_cast<int>(shot.size());
  return shot.data();
}

// Writes out what the console and sound logs hold so far, so that the page can read them.
EMSCRIPTEN_KEEPALIVE void kemu_web_flush() {
  std::fflush(nullptr);
}
}
