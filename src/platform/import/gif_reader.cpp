// GIF pictures through giflib: the first image, placed on the logical screen, its
// transparent colour and the screen around it transparent; the pixel shape from the
// screen's aspect byte.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "platform/import/picture.h"

namespace kemu::platform::import {

namespace {

struct MemoryInput {
  std::string_view bytes;
  std::size_t at = 0;
};

int read_from_memory(GifFileType* gif, GifByteType* target, int wanted) {
  auto* input = static_cast<MemoryInput*>(gif->UserData);
  const std::size_t count =
      std::min(static_cast<std::size_t>(std::max(wanted, 0)), input->bytes.size() - input->at);
  std::memcpy(target, input->bytes.data() + input->at, count);
  input->at += count;
  return static_cast<int>(count);
}

std::string gif_error_text(int error) {
  const char* text = GifErrorString(error);
  return std::string("GIF: ") + (text ? text : "unknown error");
}

// The aspect byte gives the pixel's width over its height as (byte + 15) / 64.
double gif_pixel_aspect(const GifFileType& gif) {
  return gif.AspectByte == 0 ? 1.0 : 64.0 / (gif.AspectByte + 15);
}

int transparent_colour(GifFileType* gif) {
  GraphicsControlBlock control{};
  if (DGifSavedExtensionToGCB(gif, 0, &control) == GIF_ERROR) return NO_TRANSPARENT_COLOR;
  return control.TransparentColor;
}

// Paints the first image into the picture, which starts transparent.
void paint_first_image(GifFileType* gif, Picture& picture) {
  const SavedImage& image = gif->SavedImages[0];
  const GifImageDesc& place = image.ImageDesc;
  const ColorMapObject* map = place.ColorMap ? place.ColorMap : gif->SColorMap;
  const int transparent = transparent_colour(gif);
  std::fill(picture.rgba.begin(), picture.rgba.end(), 0);
  for (int y = 0; y < place.Height; ++y) {
    for (int x = 0; x < place.Width; ++x) {
      const int index = image.RasterBits[static_cast<std::size_t>(y) * place.Width + x];
      const int left = place.Left + x;
      const int top = place.Top + y;
      if (index == transparent || !map || index >= map->ColorCount || left >= picture.width_px ||
          top >= picture.height_px)
        continue;
      const GifColorType colour = map->Colors[index];
      std::uint8_t* pixel =
          picture.rgba.data() + (static_cast<std::size_t>(top) * picture.width_px + left) * 4;
      pixel[0] = colour.Red;
      pixel[1] = colour.Green;
      pixel[2] = colour.Blue;
      pixel[3] = 0xFF;
    }
  }
}

PictureRead picture_of(GifFileType* gif) {
  if (DGifSlurp(gif) == GIF_ERROR) return {std::nullopt, gif_error_text(gif->Error)};
  if (gif->ImageCount < 1) return {std::nullopt, "GIF: the file holds no image"};
  const GifImageDesc& place = gif->SavedImages[0].ImageDesc;
  // A screen smaller than its first image is a broken header: the image decides.
  const int width = std::max(gif->SWidth, place.Left + place.Width);
  const int height = std::max(gif->SHeight, place.Top + place.Height);
  PictureRead read =
      blank_picture(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
  if (!read.picture) return read;
  paint_first_image(gif, *read.picture);
  read.picture->pixel_aspect = gif_pixel_aspect(*gif);
  return read;
}

}  // namespace

PictureRead read_gif(std::string_view bytes) {
  MemoryInput input{bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&input, read_from_memory, &error);
  if (!gif) return {std::nullopt, gif_error_text(error)};
  PictureRead read = picture_of(gif);
  DGifCloseFile(gif, &error);
  return read;
}

}  // namespace kemu::platform::import
