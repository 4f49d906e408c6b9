// The one-bit PCX encoder shared by screenshots and picture import.
#include "platform/capture/pcx_encoder.h"

#include <algorithm>
#include <string_view>

namespace kemu::platform {

namespace {

void put_word(std::string& bytes, std::size_t at, int value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

std::string pcx_header(const OneBitImage& image, bool run_length_coded) {
  std::string header(pcx_header_bytes, '\0');
  header[0] = 0x0A;  // ZSoft
  header[1] = 5;     // version 3.0
  header[2] = run_length_coded ? 1 : 0;
  header[3] = 1;  // bits per pixel
  put_word(header, 8, image.width_px - 1);
  put_word(header, 10, image.height_px - 1);
  put_word(header, 12, image.width_px);
  put_word(header, 14, image.height_px);
  // Palette entry 0 (the background) white, entry 1 (lit) black.
  std::fill_n(header.begin() + 16, 3, static_cast<char>(0xFF));
  header[65] = 1;  // planes
  put_word(header, 66, image.row_bytes());
  put_word(header, 68, 1);  // a monochrome palette
  return header;
}

std::string_view image_row(const OneBitImage& image, int row) {
  const auto row_bytes = static_cast<std::size_t>(image.row_bytes());
  return {
      reinterpret_cast<const char*>(image.bytes.data()) + static_cast<std::size_t>(row) * row_bytes,
      row_bytes};
}

// One row in runs of at most 63 equal bytes; a lone byte below 0xC0 stands for itself.
void append_coded_row(std::string& data, std::string_view row) {
  for (std::size_t i = 0; i < row.size();) {
    std::size_t run = 1;
    while (i + run < row.size() && run < 63 && row[i + run] == row[i])
      ++run;
    const auto byte = static_cast<unsigned char>(row[i]);
    if (run > 1 || byte >= 0xC0) data += static_cast<char>(0xC0 | run);
    data += row[i];
    i += run;
  }
}

}  // namespace

std::string encode_one_bit_pcx(const OneBitImage& image) {
  std::string data;
  for (int row = 0; row < image.height_px; ++row)
    append_coded_row(data, image_row(image, row));
  if (data.size() <= pcx_loaded_bytes - pcx_header_bytes) return pcx_header(image, true) + data;
  return pcx_header(image, false) +
         std::string(reinterpret_cast<const char*>(image.bytes.data()), image.bytes.size());
}

}  // namespace kemu::platform
