// JPEG pictures through libjpeg-turbo: grey and colour as RGB, CMYK (as Adobe writes it,
// inverted) converted here; the pixel shape from the JFIF density.

// jpeglib.h uses size_t and FILE without declaring them.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>

#include "platform/import/picture.h"

namespace kemu::platform::import {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps
// back to the reader with the message kept.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf return_point;
  char message[JMSG_LENGTH_MAX];
  // A file cut short decodes with grey below the cut; it counts as not read.
  bool cut_short;
};

[[noreturn]] void jump_back(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  info->err->format_message(info, errors->message);
  std::longjmp(errors->return_point, 1);
}

// Warnings about damaged data are passed over, except the end of the file coming early.
void note_warning(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
    errors->cut_short = true;
    info->err->format_message(info, errors->message);
  }
}

double jfif_pixel_aspect(const jpeg_decompress_struct& info) {
  if (!info.saw_JFIF_marker || info.X_density == 0 || info.Y_density == 0) return 1.0;
  return static_cast<double>(info.X_density) / info.Y_density;
}

// One decoded row into the picture's RGBA row.
void store_row(const JSAMPLE* row, bool cmyk, std::uint32_t width, std::uint8_t* target) {
  for (std::uint32_t x = 0; x < width; ++x, target += 4) {
    if (cmyk) {
      // Adobe's CMYK is stored inverted: each byte is how little ink there is.
      const JSAMPLE* ink = row + 4 * x;
      for (int channel = 0; channel < 3; ++channel)
        target[channel] = static_cast<std::uint8_t>(ink[channel] * ink[3] / 255);
    } else {
      for (int channel = 0; channel < 3; ++channel)
        target[channel] = row[3 * x + static_cast<std::uint32_t>(channel)];
    }
    target[3] = 0xFF;
  }
}

// Decodes into `picture` once the header is read; false when libjpeg gave up.
bool decode_rows(jpeg_decompress_struct& info, JpegErrors& errors, Picture& picture,
                 std::vector<JSAMPLE>& row) {
  if (setjmp(errors.return_point)) return false;
  jpeg_start_decompress(&info);
  const bool cmyk = info.out_color_space == JCS_CMYK;
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[] = {row.data()};
    const std::size_t y = info.output_scanline;
    jpeg_read_scanlines(&info, rows, 1);
    store_row(row.data(), cmyk, info.output_width,
              picture.rgba.data() + y * static_cast<std::size_t>(picture.width_px) * 4);
  }
  jpeg_finish_decompress(&info);
  return true;
}

// Reads the header and sets the output colours; false when libjpeg gave up.
bool read_header(jpeg_decompress_struct& info, JpegErrors& errors, std::string_view bytes) {
  if (setjmp(errors.return_point)) return false;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  return true;
}

}  // namespace

PictureRead read_jpeg(std::string_view bytes) {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jump_back;
  errors.manager.emit_message = note_warning;
  PictureRead read;
  if (read_header(info, errors, bytes)) {
    read = blank_picture(info.image_width, info.image_height);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(info.image_width) * 4);
    if (read.picture && (!decode_rows(info, errors, *read.picture, row) || errors.cut_short))
      read = {std::nullopt, {}};
    if (read.picture) read.picture->pixel_aspect = jfif_pixel_aspect(info);
  }
  if (!read.picture && read.error.empty()) read.error = std::string("JPEG: ") + errors.message;
  jpeg_destroy_decompress(&info);
  return read;
}

}  // namespace kemu::platform::import
