// From grey levels to the LCD's one bit: a pixel darker than mid-grey is lit, with the
// rounding error spread (Floyd-Steinberg), against a repeating 8 x 8 threshold map
// (ordered), or not at all (threshold).
#pragma once

#include "platform/capture/pcx_encoder.h"
#include "platform/import/resample.h"

namespace kemu::platform::import {

enum class Dither { floyd_steinberg, ordered, threshold };

// Lit (1) where the picture is dark; `invert` flips every pixel of the picture (the bits
// past its width stay 0).
OneBitImage dither(const GreyImage& grey, Dither method, bool invert);

}  // namespace kemu::platform::import
