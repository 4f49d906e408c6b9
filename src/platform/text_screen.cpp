// The emulated BIOS video state.
#include "platform/text_screen.h"

#include <algorithm>

namespace kemu::platform {

// Holds the mode, cursor shape and cursor cell as plain values; the shape is stored as given,
// while cursor positions are clamped.
void TextScreen::set_video_mode(std::uint8_t mode) {
  mode_ = mode;
  cursor_ = {};
}

void TextScreen::set_cursor_shape(std::uint8_t start_line, std::uint8_t end_line) {
  shape_ = {start_line, end_line};
}

void TextScreen::set_cursor_position(std::uint8_t column, std::uint8_t row) {
  // Column 200, row 30 becomes column 79, row 24.
  cursor_ = {std::min<std::uint8_t>(column, text_grid_columns - 1),
             std::min(row, text_grid_last_row)};
}

}  // namespace kemu::platform
