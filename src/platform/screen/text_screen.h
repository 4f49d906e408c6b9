// The BIOS video state of the emulated machine: the mode number, the text cursor's shape
// and cell, and the teletype that draws console text into the graphics screen's 8 x 8
// text cells while the graphics mode is set.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/screen/screen_memory.h"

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
  // A cell off the grid is taken as the nearest cell of the grid. A lead byte still
  // waiting for its trail byte is shown as a box where it stood.
  void set_cursor_position(std::uint8_t column, std::uint8_t row);

  // The BIOS teletype: carriage return, line feed, backspace and bell act on the cursor;
  // every other byte is drawn at the cursor, and a Shift-JIS pair across two cells (a box
  // when the font has no glyph for it). The cursor then advances, wraps after column 79
  // and scrolls the screen up by one text row below row 24. Only the graphics mode draws;
  // in the text modes the cursor moves alone.
  void write(std::string_view bytes);

 private:
  void finish_lone_lead();
  void write_byte(std::uint8_t byte);
  void write_pair(std::uint8_t lead, std::uint8_t trail);
  void draw_cell(int column, const std::array<std::uint8_t, 8>& rows);
  void advance();
  void line_feed();
  void scroll_up();
  bool drawing() const { return mode_ == graphics_video_mode; }

  ScreenMemory& screen_;
  std::uint8_t mode_ = text_video_mode;
  CursorShape shape_;
  TextCell cursor_;
  // A Shift-JIS lead byte waiting for its trail byte (console text arrives in pieces).
  std::optional<std::uint8_t> pending_lead_;
};

}  // namespace kemu::platform
