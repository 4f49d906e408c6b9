// PNG pictures through libpng's simplified reader, which expands every colour type, bit
// depth and transparency to 8-bit RGBA; the pixel shape comes from the pHYs chunk.
#include <png.h>

#include <cstring>

#include "platform/import/picture.h"

namespace kemu::platform::import {

namespace {

std::uint32_t big_endian_word(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The pixel's height over its width from the pHYs chunk (pixels per unit across and
// down), 1 without one. Chunks are walked from the signature to the first image data.
double png_pixel_aspect(std::string_view bytes) {
  constexpr std::size_t signature_bytes = 8;
  constexpr std::size_t chunk_frame_bytes = 12;  // length, type, and the CRC after the data
  for (std::size_t at = signature_bytes; at + chunk_frame_bytes <= bytes.size();) {
    const std::uint32_t length = big_endian_word(bytes, at);
    const std::string_view type = bytes.substr(at + 4, 4);
    if (type == "IDAT" || length > bytes.size() - at - chunk_frame_bytes) break;
    if (type == "pHYs" && length >= 8) {
      const std::uint32_t across = big_endian_word(bytes, at + 8);
      const std::uint32_t down = big_endian_word(bytes, at + 12);
      return across > 0 && down > 0 ? static_cast<double>(across) / down : 1.0;
    }
    at += chunk_frame_bytes + length;
  }
  return 1.0;
}

}  // namespace

PictureRead read_png(std::string_view bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return {std::nullopt, std::string("PNG: ") + image.message};
  image.format = PNG_FORMAT_RGBA;
  PictureRead read = blank_picture(image.width, image.height);
  if (!read.picture) {
    png_image_free(&image);
    return read;
  }
  if (!png_image_finish_read(&image, nullptr, read.picture->rgba.data(), 0, nullptr))
    return {std::nullopt, std::string("PNG: ") + image.message};
  read.picture->pixel_aspect = png_pixel_aspect(bytes);
  return read;
}

}  // namespace kemu::platform::import
