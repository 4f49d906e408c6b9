// The three ways to one bit a pixel.
#include "platform/import/dither.h"

#include <array>

namespace kemu::platform::import {

namespace {

// Turns grey levels into an image of one bit a pixel, in which a set bit stands for a dark pixel.
// dither makes a cleared image, lets one of three methods set bits in it, and inverts the result
// last if asked. Two methods share one loop and differ in the threshold function; the third
// carries its rounding error from pixel to pixel and so depends on the scan order.
constexpr float mid_grey = 128.0f;

// The Bayer matrix of order 8: every threshold of 64 steps once in each 8 x 8 square.
constexpr std::array<std::array<int, 8>, 8> bayer = {
    {
     {0, 32, 8, 40, 2, 34, 10, 42},
     {48, 16, 56, 24, 50, 18, 58, 26},
     {12, 44, 4, 36, 14, 46, 6, 38},
     {60, 28, 52, 20, 62, 30, 54, 22},
     {3, 35, 11, 43, 1, 33, 9, 41},
     {51, 19, 59, 27, 49, 17, 57, 25},
     {15, 47, 7, 39, 13, 45, 5, 37},
     {63, 31, 55, 23, 61, 29, 53, 21},
     }
};

// The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. Bits are only added, so the
// image must start cleared.
void light(OneBitImage& image, int x, int y) {
  image.bytes[static_cast<std::size_t>(y * image.row_bytes() + x / 8)] |=
      static_cast<std::uint8_t>(0x80 >> (x % 8));
}

float level_at(const GreyImage& grey, int x, int y) {
  return grey.levels[static_cast<std::size_t>(y) * grey.width_px + x];
}

// Each pixel's error goes 7/16 right, 3/16 down left, 5/16 down, 1/16 down right.
void floyd_steinberg(const GreyImage& grey, OneBitImage& image) {
  const auto width = static_cast<std::size_t>(grey.width_px);
  // One spare cell at each end takes the error pushed past the edges, so the loop needs no edge
  // tests; pixel x uses cell x + 1.
  std::vector<float> error_here(width + 2), error_below(width + 2);
  for (int y = 0; y < grey.height_px; ++y) {
    for (int x = 0; x < grey.width_px; ++x) {
      const std::size_t at = static_cast<std::size_t>(x) + 1;
      const float wanted = level_at(grey, x, y) + error_here[at];
      const bool lit = wanted < mid_grey;
      if (lit) light(image, x, y);
      // A lit pixel counts as 0 and an unlit one as 255. Level 100 is lit with error 100, so its
      // right neighbour gains 43.75.
      const float error = wanted - (lit ? 0.0f : 255.0f);
      error_here[at + 1] += error * 7 / 16;
      error_below[at - 1] += error * 3 / 16;
      error_below[at] += error * 5 / 16;
      error_below[at + 1] += error * 1 / 16;
    }
    // The errors gathered for the row below become current, and the used row is cleared to gather
    // anew.
    error_here.swap(error_below);
    std::fill(error_below.begin(), error_below.end(), 0.0f);
  }
}

// Lit where the level is below the threshold that `threshold_at` (x, y) gives.
template <typename Threshold>
void against(const GreyImage& grey, OneBitImage& image, Threshold threshold_at) {
  for (int y = 0; y < grey.height_px; ++y)
    for (int x = 0; x < grey.width_px; ++x)
      if (level_at(grey, x, y) < threshold_at(x, y)) light(image, x, y);
}

// Cells 0 to 63 give thresholds from 2 to 254, so level 0 is lit everywhere and 255 nowhere.
float bayer_threshold(int x, int y) {
  return (static_cast<float>(
              bayer[static_cast<std::size_t>(y % 8)][static_cast<std::size_t>(x % 8)]) +
          0.5f) *
         256 / 64;
}

float mid_grey_threshold(int, int) {
  return mid_grey;
}

void invert_pixels(OneBitImage& image) {
  for (int y = 0; y < image.height_px; ++y)
    for (int x = 0; x < image.width_px; ++x)
      image.bytes[static_cast<std::size_t>(y * image.row_bytes() + x / 8)] ^=
          static_cast<std::uint8_t>(0x80 >> (x % 8));
}

}  // namespace

OneBitImage dither(const GreyImage& grey, Dither method, bool invert) {
  OneBitImage image{grey.width_px, grey.height_px, {}};
  image.bytes.assign(static_cast<std::size_t>(image.row_bytes()) * grey.height_px, 0);
  switch (method) {
    case Dither::floyd_steinberg:
      floyd_steinberg(grey, image);
      break;
    case Dither::ordered:
      against(grey, image, bayer_threshold);
      break;
    case Dither::threshold:
      against(grey, image, mid_grey_threshold);
      break;
  }
  // Inverting comes last, so the method itself works on the original levels.
  if (invert) invert_pixels(image);
  return image;
}

}  // namespace kemu::platform::import
