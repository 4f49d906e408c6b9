// The PCX header fields the decoder reads, little-endian as the format stores them.
#include "screen/pcx_decoder.h"

namespace kemu::screen {

namespace {

constexpr std::size_t encoding_offset = 2;
constexpr std::size_t x_min_offset = 4;
constexpr std::size_t y_min_offset = 6;
constexpr std::size_t bytes_per_line_offset = 0x42;

std::uint16_t word_at(std::span<const std::uint8_t, pcx_header_size> header, std::size_t offset) {
  return static_cast<std::uint16_t>(header[offset] | (header[offset + 1] << 8));
}

}  // namespace

// Xmin and Ymin are signed, as the palmtop's C reads them; bytes per line is a count.
PcxHeader read_pcx_header(std::span<const std::uint8_t, pcx_header_size> header) {
  return {header[encoding_offset], static_cast<std::int16_t>(word_at(header, x_min_offset)),
          static_cast<std::int16_t>(word_at(header, y_min_offset)),
          word_at(header, bytes_per_line_offset)};
}

}  // namespace kemu::screen
