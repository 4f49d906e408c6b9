// The video steps of the run sequence.
#include "screen/video.h"

#include "platform/host.h"
#include "platform/screen/text_screen.h"

namespace kemu::screen {

namespace {

// Bit 5 of the start line switches the text cursor off on PC video hardware, so the end line sent
// with it carries no meaning.
constexpr std::uint8_t hidden_cursor_start_line = 0x20;
constexpr platform::CursorShape two_line_cursor{6, 7};

bool is_kept(std::uint8_t mode) {
  return mode >= first_kept_video_mode;
}

}  // namespace

std::uint8_t enter_graphics_mode(platform::Host& host) {
  const std::uint8_t saved_mode = host.get_video_mode();
  if (!is_kept(saved_mode)) host.set_video_mode(platform::graphics_video_mode);
  // The mode goes back to the caller even when it was kept, because restore_video repeats the same
  // test on it: 0x03 is set again, 0x70 is left alone.
  return saved_mode;
}

void hide_cursor(platform::Host& host) {
  host.set_cursor_shape(hidden_cursor_start_line, 0);
}

void restore_video(platform::Host& host, std::uint8_t saved_mode) {
  host.set_cursor_shape(two_line_cursor.start_line, two_line_cursor.end_line);
  if (!is_kept(saved_mode)) host.set_video_mode(saved_mode);
}

}  // namespace kemu::screen
