// Scaling the screen for a recording.
#include "platform/capture/recording_look.h"

#include <vector>

namespace kemu::platform {

// Works out a recording's picture size from its look, and fills a picture of that size with the
// screen's pixels, unpacked to a byte each and repeated to fit.
PictureSize recorded_size(const RecordingLook& look) {
  const int height = screen_height_px * look.scale;
  return {screen_width_px * look.scale,
          look.aspect == PixelAspect::lcd ? height * lcd_pixel_height_parts / lcd_pixel_width_parts
                                          : height};
}

void scale_screen(const ScreenMemory& screen, PictureSize size, std::span<std::uint8_t> pixels) {
  std::vector<std::uint8_t> screen_row(screen_width_px);
  int decoded_row = -1;
  for (int y = 0; y < size.height_px; ++y) {
    const int row = y * screen_height_px / size.height_px;
    // Several picture rows share a screen row, so it is unpacked once: in a picture 480 rows high,
    // rows 0 to 2 show screen row 0, and 3 and 4 show row 1.
    if (row != decoded_row) {
      for (int x = 0; x < screen_width_px; ++x)
        screen_row[x] = (screen[screen_offset(x / 8, row)] >> (7 - x % 8)) & 1;
      decoded_row = row;
    }
    std::uint8_t* line = pixels.data() + static_cast<std::size_t>(y) * size.width_px;
    for (int x = 0; x < size.width_px; ++x)
      line[x] = screen_row[x * screen_width_px / size.width_px];
  }
}

}  // namespace kemu::platform
