// The palmtop's graphics screen memory in the CGA layout of video mode 6: 640 x 200 pixels,
// one bit each, the leftmost pixel in the most significant bit; even rows in bank 0, odd
// rows in bank 1, which begins 8192 bytes after bank 0 (not right after its 8000 bytes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kemu::platform {

constexpr int screen_width_px = 640;
constexpr int screen_height_px = 200;
constexpr int screen_row_bytes = screen_width_px / 8;
constexpr std::size_t screen_bank_bytes = screen_row_bytes * (screen_height_px / 2);
constexpr std::size_t screen_bank_stride = 0x2000;
constexpr std::size_t screen_memory_bytes = 2 * screen_bank_stride;

// The LCD's pixels are taller than wide, in the proportion 6 (high) to 5 (wide).
constexpr int lcd_pixel_height_parts = 6;
constexpr int lcd_pixel_width_parts = 5;

// Both banks and the unused 192 bytes after each (always zero).
using ScreenMemory = std::array<std::uint8_t, screen_memory_bytes>;

// The byte of byte column `column` (0..79) of pixel row `row` (0..199).
constexpr std::size_t screen_offset(int column, int row) {
  return static_cast<std::size_t>(row & 1) * screen_bank_stride +
         static_cast<std::size_t>(row >> 1) * screen_row_bytes + static_cast<std::size_t>(column);
}

}  // namespace kemu::platform
