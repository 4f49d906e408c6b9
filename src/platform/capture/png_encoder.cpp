// The PNG encoder of screenshots and contact sheets, through libpng.
#include <png.h>

#include <algorithm>
#include <vector>

#include "platform/capture/screenshot.h"

namespace kemu::platform {

namespace {

void append_to_string(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

void flush_nothing(png_structp) {}

// A grey PNG of `depth` bits a pixel from its rows; empty when libpng fails.
std::string encode_grey_png(int width, int height, int depth, std::vector<png_bytep>& rows,
                            bool lcd_aspect) {
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return {};
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &bytes, append_to_string, flush_nothing);
  png_set_IHDR(png, info, width, height, depth, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Pixels per unit across and down: viewers then show the LCD's taller pixels.
  if (lcd_aspect)
    png_set_pHYs(png, info, lcd_pixel_height_parts, lcd_pixel_width_parts, PNG_RESOLUTION_UNKNOWN);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

}  // namespace

bool png_encoder_built_in() {
  return true;
}

// A one-bit grey PNG: 0 is black there, so the lit bits are inverted.
std::string encode_png(const ScreenMemory& screen) {
  std::vector<png_byte> pixels(static_cast<std::size_t>(screen_row_bytes) * screen_height_px);
  std::vector<png_bytep> rows(screen_height_px);
  for (int row = 0; row < screen_height_px; ++row) {
    const std::string_view source = screen_row(screen, row);
    png_bytep target = pixels.data() + static_cast<std::size_t>(row) * screen_row_bytes;
    std::transform(source.begin(), source.end(), target,
                   [](char byte) { return static_cast<png_byte>(~byte); });
    rows[static_cast<std::size_t>(row)] = target;
  }
  return encode_grey_png(screen_width_px, screen_height_px, 1, rows, true);
}

std::string encode_grey_png(int width, int height, std::span<const std::uint8_t> pixels) {
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row)
    rows[static_cast<std::size_t>(row)] =
        const_cast<png_bytep>(pixels.data() + static_cast<std::size_t>(row) * width);
  return encode_grey_png(width, height, 8, rows, false);
}

}  // namespace kemu::platform
