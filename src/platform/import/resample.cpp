// Grey levels, framing and resampling for picture import.
#include "platform/import/resample.h"

#include <algorithm>
#include <cmath>

#include "platform/screen/screen_memory.h"

namespace kemu::platform::import {

namespace {

// The weights of the source pixels that make one output pixel along one axis.
struct Taps {
  int first = 0;
  std::vector<float> weights;
};

// For each of `count` output pixels over the source span [start, start + span) of a
// source `size` pixels long.
std::vector<Taps> axis_taps(int count, double start, double span, int size) {
  const double step = span / count;
  const double radius = std::max(1.0, step);
  std::vector<Taps> taps(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double centre = start + (i + 0.5) * step;
    const int first = std::max(0, static_cast<int>(std::floor(centre - radius - 0.5)));
    const int last = std::min(size - 1, static_cast<int>(std::ceil(centre + radius - 0.5)));
    Taps& tap = taps[static_cast<std::size_t>(i)];
    tap.first = first;
    float total = 0;
    for (int j = first; j <= last; ++j) {
      const float weight =
          static_cast<float>(std::max(0.0, 1.0 - std::abs(j + 0.5 - centre) / radius));
      tap.weights.push_back(weight);
      total += weight;
    }
    // A centre at the very edge can leave no weight: the nearest pixel then counts alone.
    if (total == 0) {
      tap.first = std::clamp(static_cast<int>(centre), 0, size - 1);
      tap.weights.assign(1, 1.0f);
      total = 1;
    }
    for (float& weight : tap.weights)
      weight /= total;
  }
  return taps;
}

float weighted(const Taps& tap, const float* values, std::size_t stride) {
  float sum = 0;
  for (std::size_t k = 0; k < tap.weights.size(); ++k)
    sum += tap.weights[k] * values[(static_cast<std::size_t>(tap.first) + k) * stride];
  return sum;
}

}  // namespace

GreyImage grey_on_white(const Picture& picture) {
  GreyImage grey{picture.width_px, picture.height_px, {}};
  grey.levels.resize(static_cast<std::size_t>(picture.width_px) * picture.height_px);
  for (std::size_t i = 0; i < grey.levels.size(); ++i) {
    const std::uint8_t* pixel = picture.rgba.data() + 4 * i;
    // Luma of the Rec. 601 weights, then over white by the alpha.
    const float luma = 0.299f * pixel[0] + 0.587f * pixel[1] + 0.114f * pixel[2];
    const float opacity = pixel[3] / 255.0f;
    grey.levels[i] = luma * opacity + 255.0f * (1 - opacity);
  }
  return grey;
}

Framing frame_picture(int width_px, int height_px, double pixel_aspect, int box_width_px,
                      int box_height_px, Placement placement) {
  const SourceArea whole{0, 0, static_cast<double>(width_px), static_cast<double>(height_px)};
  if (placement == Placement::stretch) return {box_width_px, box_height_px, whole};
  // The picture's width over its height in LCD pixels, whose height is 6/5 of their width.
  const double lcd_shape = static_cast<double>(width_px) / (height_px * pixel_aspect) *
                           lcd_pixel_height_parts / lcd_pixel_width_parts;
  const double box_shape = static_cast<double>(box_width_px) / box_height_px;
  if (placement == Placement::fit) {
    if (lcd_shape >= box_shape)
      return {box_width_px,
              std::clamp(static_cast<int>(std::lround(box_width_px / lcd_shape)), 1, box_height_px),
              whole};
    return {std::clamp(static_cast<int>(std::lround(box_height_px * lcd_shape)), 1, box_width_px),
            box_height_px, whole};
  }
  // Fill: the source part of the box's shape, from the middle.
  SourceArea area = whole;
  if (lcd_shape > box_shape) {
    area.width = width_px * box_shape / lcd_shape;
    area.left = (width_px - area.width) / 2;
  } else {
    area.height = height_px * lcd_shape / box_shape;
    area.top = (height_px - area.height) / 2;
  }
  return {box_width_px, box_height_px, area};
}

GreyImage resample(const GreyImage& source, const Framing& framing) {
  const std::vector<Taps> across =
      axis_taps(framing.width_px, framing.source.left, framing.source.width, source.width_px);
  const std::vector<Taps> down =
      axis_taps(framing.height_px, framing.source.top, framing.source.height, source.height_px);
  // Across first, every source row; then down.
  const auto source_width = static_cast<std::size_t>(source.width_px);
  const auto width = static_cast<std::size_t>(framing.width_px);
  std::vector<float> narrowed(width * static_cast<std::size_t>(source.height_px));
  for (std::size_t y = 0; y < static_cast<std::size_t>(source.height_px); ++y)
    for (std::size_t x = 0; x < width; ++x)
      narrowed[y * width + x] = weighted(across[x], source.levels.data() + y * source_width, 1);
  GreyImage result{framing.width_px, framing.height_px, {}};
  result.levels.resize(width * static_cast<std::size_t>(framing.height_px));
  for (std::size_t y = 0; y < static_cast<std::size_t>(framing.height_px); ++y)
    for (std::size_t x = 0; x < width; ++x)
      result.levels[y * width + x] = weighted(down[y], narrowed.data() + x, width);
  return result;
}

}  // namespace kemu::platform::import
