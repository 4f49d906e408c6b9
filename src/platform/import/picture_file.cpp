// Reads a picture file whole and hands it to the reader of its format, told by its first
// bytes rather than by its name.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/import/picture.h"

namespace kemu::platform::import {

namespace {

using Reader = PictureRead (*)(std::string_view bytes);

// A view of the leading bytes that mark a format, paired with the function that decodes it.
struct Signature {
  std::string_view first_bytes;
  Reader read;
};

// No entry is the beginning of another, so the order of the rows does not affect which reader is
// chosen.
constexpr Signature signatures[] = {
    {"\x89PNG\r\n\x1A\n", read_png },
    {"\xFF\xD8\xFF",      read_jpeg},
    {"GIF87a",            read_gif },
    {"GIF89a",            read_gif },
    {"BM",                read_bmp },
};

}  // namespace

PictureRead blank_picture(std::uint64_t width_px, std::uint64_t height_px) {
  if (width_px == 0 || height_px == 0) return {std::nullopt, "the picture has no pixels"};
  // Each side is tested alone first: with both at most 2^28 the product can't overflow 64 bits,
  // and both fit an int. A 20000 x 20000 picture passes the side tests but is refused for its 400
  // million pixels.
  if (width_px > largest_picture_pixels || height_px > largest_picture_pixels ||
      width_px * height_px > largest_picture_pixels)
    return {std::nullopt, "the picture is too large (" + std::to_string(width_px) + " x " +
                              std::to_string(height_px) + " pixels)"};
  Picture picture;
  picture.width_px = static_cast<int>(width_px);
  picture.height_px = static_cast<int>(height_px);
  // Every pixel starts as opaque white until a reader overwrites it.
  picture.rgba.assign(width_px * height_px * 4, 0xFF);
  return {std::move(picture), {}};
}

PictureRead read_picture_file(const std::string& path) {
  std::error_code error;
  // The error_code form does not throw; if the check itself fails, the path counts as no directory
  // and opening it reports the reason.
  if (std::filesystem::is_directory(path, error)) return {std::nullopt, "it is a directory"};
  std::ifstream file(path, std::ios::binary);
  if (!file) return {std::nullopt, std::strerror(errno)};
  std::ostringstream contents;
  contents << file.rdbuf();
  if (file.bad()) return {std::nullopt, "it cannot be read"};
  // The readers get a view of this string, valid only during the call. An empty file matches no
  // signature and gets the last error.
  const std::string bytes = contents.str();
  for (const Signature& signature : signatures) {
    if (bytes.starts_with(signature.first_bytes)) return signature.read(bytes);
  }
  return {std::nullopt, "it is not a PNG, JPEG, GIF or BMP file"};
}

}  // namespace kemu::platform::import
