// The two colours in which the one-bit screen is shown: the window, PNG screenshots and
// recordings use the same pair.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kemu::platform {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

struct Palette {
  Rgb clear;  // a pixel whose bit is 0
  Rgb set;    // a pixel whose bit is 1
};

// lcd: dark pixels on the grey-green glass; white: black on white; green: green on black.
enum class PaletteName { lcd, white, green };

Palette palette_colours(PaletteName name);
std::optional<PaletteName> palette_named(std::string_view name);

}  // namespace kemu::platform
