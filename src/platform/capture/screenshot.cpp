// Screenshot encoders and the file they go to.
#include "platform/capture/screenshot.h"

#include <png.h>

#include "platform/capture/pcx_encoder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace kemu::platform {

namespace {

// The bytes of one pixel row, left to right.
std::string_view screen_row(const ScreenMemory& screen, int row) {
  return {reinterpret_cast<const char*>(screen.data() + screen_offset(0, row)),
          static_cast<std::size_t>(screen_row_bytes)};
}

std::string lowercase(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

void append_to_string(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

void flush_nothing(png_structp) {}

bool write_file(const std::string& file_name, const std::string& bytes) {
  std::FILE* file = std::fopen(file_name.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

std::optional<ScreenshotFormat> screenshot_format(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string extension = lowercase(file_name.substr(dot));
  if (extension == ".pbm") return ScreenshotFormat::pbm;
  if (extension == ".png") return ScreenshotFormat::png;
  if (extension == ".pcx") return ScreenshotFormat::pcx;
  return std::nullopt;
}

std::string screenshot_name(std::string_view pattern, int run_number) {
  std::string name;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.substr(i, 2) == "%d") {
      name += std::to_string(run_number);
      ++i;
    } else {
      name += pattern[i];
    }
  }
  return name;
}

std::string encode_pbm(const ScreenMemory& screen) {
  std::string bytes =
      "P4\n" + std::to_string(screen_width_px) + " " + std::to_string(screen_height_px) + "\n";
  for (int row = 0; row < screen_height_px; ++row)
    bytes += screen_row(screen, row);
  return bytes;
}

std::string encode_pcx(const ScreenMemory& screen) {
  OneBitImage image{screen_width_px, screen_height_px, {}};
  for (int row = 0; row < screen_height_px; ++row) {
    const std::string_view bytes = screen_row(screen, row);
    image.bytes.insert(image.bytes.end(), bytes.begin(), bytes.end());
  }
  return encode_one_bit_pcx(image);
}

namespace {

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

bool save_screenshot(const std::string& path, const std::string& file_name,
                     const ScreenMemory& screen, OutputFailures& failures) {
  std::string bytes;
  switch (screenshot_format(file_name).value_or(ScreenshotFormat::pbm)) {
    case ScreenshotFormat::pbm:
      bytes = encode_pbm(screen);
      break;
    case ScreenshotFormat::png:
      bytes = encode_png(screen);
      if (bytes.empty()) {
        failures.report(file_name, "the PNG could not be encoded");
        return false;
      }
      break;
    case ScreenshotFormat::pcx:
      bytes = encode_pcx(screen);
      break;
  }
  return write_output_file(path, file_name, bytes, failures);
}

bool write_output_file(const std::string& path, const std::string& file_name,
                       const std::string& bytes, OutputFailures& failures) {
  if (write_file(path, bytes)) return true;
  failures.report_errno(file_name);
  return false;
}

}  // namespace kemu::platform
