// The BIOS video state of the emulated machine: the mode number, the text cursor's shape
// and cell, and the teletype that draws console text into the graphics screen's 8 x 8
// text cells while the graphics mode is set.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/screen_memory.h"

namespace kemu::platform {

// The mode the machine starts in (80 x 25 text) and the banked 640 x 200 graphics mode.
constexpr std::uint8_t text_video_mode = 3;
constexpr std::uint8_t graphics_video_mode = 6;

// The text grid of the graphics screen: 80 columns, rows 0..24, cells of 8 x 8 pixels.
constexpr std::uint8_t text_grid_columns = 80;
constexpr std::uint8_t text_grid_last_row = 24;
constexpr int text_cell_px = 8;

struct CursorShape {
  std::uint8_t start_line = 6;
  std::uint8_t end_line = 7;
};

struct TextCell {
  std::uint8_t column = 0;
  std::uint8_t row = 0;
};

class TextScreen {
 public:
  explicit TextScreen(ScreenMemory& screen) : screen_(screen) {}

  std::uint8_t video_mode() const { return mode_; }
  // Records the mode and puts the cursor at the top left cell; the screen's bytes stay.
  void set_video_mode(std::uint8_t mode);
  CursorShape cursor_shape() const { return shape_; }
  void set_cursor_shape(std::uint8_t start_line, std::uint8_t end_line);
  TextCell cursor() const { return cursor_; }
  // A cell off the grid is taken as the nearest cell of the grid.
  void set_cursor_position(std::uint8_t column, std::uint8_t row);

 private:
  ScreenMemory& screen_;
  std::uint8_t mode_ = text_video_mode;
  CursorShape shape_;
  TextCell cursor_;
};

}  // namespace kemu::platform
