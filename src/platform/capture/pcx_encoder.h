// One-plane, one-bit PCX files as KEMU's print reads them back: the header, the rows in
// whole bytes (1 = a lit pixel, drawn black by other viewers), and nothing after the rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kemu::platform {

// What KEMU reads of an image file: the header and at most this much in all.
constexpr std::size_t pcx_header_bytes = 128;
constexpr std::size_t pcx_loaded_bytes = 32000;

// A one-bit picture, rows top down, each in whole bytes, the leftmost pixel in the most
// significant bit; the bits past the width are 0.
struct OneBitImage {
  int width_px = 0;
  int height_px = 0;
  std::vector<std::uint8_t> bytes;

  int row_bytes() const { return (width_px + 7) / 8; }
};

// Run-length coded, one row at a time; uncoded when the coded file would be larger than
// the 32000 bytes that KEMU loads.
std::string encode_one_bit_pcx(const OneBitImage& image);

}  // namespace kemu::platform
