// A picture as the readers of PNG, JPEG, GIF and BMP files give it to the importer: 8-bit
// red, green, blue and alpha for every pixel, rows top down.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kemu::platform::import {

struct Picture {
  int width_px = 0;
  int height_px = 0;
  // Four bytes a pixel: red, green, blue, alpha (255 opaque).
  std::vector<std::uint8_t> rgba;
  // The height of a pixel over its width, as the file records it (1 when it says nothing).
  double pixel_aspect = 1.0;
};

// A picture, or why there is none.
struct PictureRead {
  std::optional<Picture> picture;
  std::string error;
};

// Pictures with more pixels than this are refused rather than decoded (about 268 million:
// a gigabyte of pixels in memory).
constexpr std::uint64_t largest_picture_pixels = std::uint64_t{1} << 28;

// The picture with room for its pixels, or the error for a size that cannot be one.
PictureRead blank_picture(std::uint64_t width_px, std::uint64_t height_px);

// Each format's reader, on the whole contents of a file.
PictureRead read_png(std::string_view bytes);
PictureRead read_jpeg(std::string_view bytes);
PictureRead read_gif(std::string_view bytes);
PictureRead read_bmp(std::string_view bytes);

// The file read by the reader its first bytes name; an error for any other file.
PictureRead read_picture_file(const std::string& path);

}  // namespace kemu::platform::import
