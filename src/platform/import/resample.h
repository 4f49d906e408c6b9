// The importer's picture geometry: the grey of a picture as it looks on white paper, the
// size and the part of it that go into the box, and resampling to that size.
#pragma once

#include <vector>

#include "platform/import/picture.h"

namespace kemu::platform::import {

// How the picture goes into the box.
enum class Placement {
  fit,      // the largest size inside the box that keeps the picture's shape on the glass
  fill,     // covers the box, keeping the shape; the middle is kept
  stretch,  // exactly the box
};

// Grey levels, 0 black to 255 white, rows top down.
struct GreyImage {
  int width_px = 0;
  int height_px = 0;
  std::vector<float> levels;
};

// The picture's brightness, each pixel laid over white as far as it is transparent.
GreyImage grey_on_white(const Picture& picture);

// A part of the source, in source pixels (fractions allowed).
struct SourceArea {
  double left = 0, top = 0, width = 0, height = 0;
};

// The size of the imported picture and the part of the source it shows.
struct Framing {
  int width_px = 0;
  int height_px = 0;
  SourceArea source;
};

// The framing of a source of width x height pixels, each `pixel_aspect` as high as wide, in
// a box of box_width x box_height LCD pixels (6 high to 5 wide).
Framing frame_picture(int width_px, int height_px, double pixel_aspect, int box_width_px,
                      int box_height_px, Placement placement);

// The framed part of `source` at the framing's size: each output pixel a weighted mean of
// the source pixels under it (a triangle filter as wide as an output pixel, or one source
// pixel when enlarging).
GreyImage resample(const GreyImage& source, const Framing& framing);

}  // namespace kemu::platform::import
