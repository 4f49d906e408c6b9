// The one bitmap layout of the screen subsystem: 640 x 200 pixels, one bit each (1 = lit),
// the leftmost pixel in the most significant bit, even rows in bank 0 and odd rows in bank
// 1. An off-screen BankedBitmap holds bank 1 right after bank 0's 8000 bytes; the screen
// holds it 8192 bytes after bank 0 (platform/screen/screen_memory.h), so copies between the two
// go bank by bank. Nothing here writes outside a bitmap: callers pass coordinates within
// the limits below.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/screen/screen_memory.h"

namespace kemu::screen {

constexpr int width_px = platform::screen_width_px;
constexpr int height_px = platform::screen_height_px;
constexpr int row_bytes = platform::screen_row_bytes;
constexpr std::size_t bank_bytes = platform::screen_bank_bytes;
constexpr std::size_t bitmap_bytes = 2 * bank_bytes;

// The coordinate limits that the range checks of the drawing statements use.
constexpr int max_x() {
  return width_px - 1;
}
constexpr int max_y() {
  return height_px - 1;
}

// The bit of pixel x within its byte.
constexpr std::uint8_t pixel_mask(int x) {
  return static_cast<std::uint8_t>(0x80u >> (x & 7));
}

// The byte of byte column `column` (0..79) of row `row` (0..199) in an off-screen bitmap.
constexpr std::size_t bitmap_offset(int column, int row) {
  return static_cast<std::size_t>(row & 1) * bank_bytes +
         static_cast<std::size_t>(row >> 1) * row_bytes + static_cast<std::size_t>(column);
}

// The same byte on the screen.
constexpr std::size_t screen_offset(int column, int row) {
  return platform::screen_offset(column, row);
}

// An off-screen bitmap (work_buffer, pattern_buffer): 16000 contiguous bytes, bank 0 then
// bank 1, zero-filled when made.
struct BankedBitmap {
  std::array<std::uint8_t, bitmap_bytes> bytes{};

  std::uint8_t& at(int column, int row) { return bytes[bitmap_offset(column, row)]; }
  std::uint8_t at(int column, int row) const { return bytes[bitmap_offset(column, row)]; }
};

// Whole-bitmap operations.
void clear_screen(platform::ScreenMemory& screen);
void clear_bitmap(BankedBitmap& bitmap);
// Bytes 0..7999 to screen bank 0 and 8000..15999 to screen bank 1.
void bitmap_to_screen(const BankedBitmap& bitmap, platform::ScreenMemory& screen);
// The reverse copy.
void screen_to_bitmap(const platform::ScreenMemory& screen, BankedBitmap& bitmap);

}  // namespace kemu::screen
