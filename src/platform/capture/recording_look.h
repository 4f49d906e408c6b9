// How a recording shows the screen: its pixels scaled up, as tall as the window shows them
// (the LCD's 6 to 5, or square), in the window's two colours.
#pragma once

#include <cstdint>
#include <span>

#include "platform/screen/palette.h"
#include "platform/screen/screen_memory.h"

namespace kemu::platform {

// How the window and the recordings show the LCD's pixels: square, or as tall as the
// palmtop's glass has them.
enum class PixelAspect { square, lcd };

constexpr int default_record_scale = 2;
constexpr int largest_record_scale = 8;

struct RecordingLook {
  int scale = default_record_scale;
  PixelAspect aspect = PixelAspect::lcd;
  Palette palette;
};

struct PictureSize {
  int width_px = 0;
  int height_px = 0;
};

// 640 x 200 times the scale, 6/5 as high for the LCD's pixels: 1280 x 480 by default.
PictureSize recorded_size(const RecordingLook& look);

// The screen scaled to `size`, one byte a pixel, 1 where the screen's pixel is lit, row by row;
// each picture pixel shows the screen pixel it falls in.
void scale_screen(const ScreenMemory& screen, PictureSize size, std::span<std::uint8_t> pixels);

}  // namespace kemu::platform
