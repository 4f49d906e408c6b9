// The screen subsystem's state in one interpreter: the screen (the host's memory), the two
// off-screen bitmaps, the put mode, the pen, the image origin and the text cursor.
//
// For image work (print, pattern, gmem$): compose into work_buffer or pattern_buffer with
// combine_byte under put_mode, placed at image_origin, then bitmap_to_screen(work_buffer,
// screen); screen_to_bitmap(screen, work_buffer) brings the visible picture back in.
#pragma once

#include <cstdint>

#include "platform/screen/screen_memory.h"
#include "screen/bitmap.h"
#include "screen/put_mode.h"

namespace kemu::screen {

// Whether plotting sets or clears the pixel.
enum class Pen : std::uint8_t { clear = 0, set = 1 };

// Where decoded images and patterns are placed: a byte column (8 pixels) and a pixel row,
// as locate gave them; not range-checked, so image work clips against the bitmap.
struct ImageOrigin {
  std::int16_t column = 0;
  std::int16_t row = 0;
};

// The interpreter's own record of the text position, kept apart from the host's cursor.
struct TextCursor {
  std::int16_t column = 0;
  std::int16_t row = 0;
};

struct ScreenState {
  explicit ScreenState(platform::ScreenMemory& screen_memory) : screen(screen_memory) {}

  platform::ScreenMemory& screen;
  // The composition target of images and patterns, and a shadow copy of the screen.
  BankedBitmap work_buffer;
  // The pattern sheet that pattern copies from.
  BankedBitmap pattern_buffer;
  // These keep their values from one script to the next.
  PutMode put_mode = PutMode::pset;
  Pen pen = Pen::set;
  ImageOrigin image_origin;
  TextCursor text_cursor;
};

// Sets where the next images and patterns go (locate).
inline void set_image_origin(ScreenState& state, std::int16_t column, std::int16_t row) {
  state.image_origin = {column, row};
}

}  // namespace kemu::screen
