// The palettes of the screen.
#include "platform/screen/palette.h"

namespace kemu::platform {

// Turns text into a palette name, and a palette name into its clear and set colours.
Palette palette_colours(PaletteName name) {
  switch (name) {
    case PaletteName::white:
      return {
          {0xFF, 0xFF, 0xFF},
          {0x00, 0x00, 0x00}
      };
    case PaletteName::green:
      return {
          {0x00, 0x00, 0x00},
          {0x33, 0xFF, 0x33}
      };
    case PaletteName::lcd:
      // Leaving the switch here lets the return below also serve a value outside the enumerators.
      break;
  }
  return {
      {0xB4, 0xC0, 0x9C},
      {0x28, 0x30, 0x28}
  };
}

// The match is exact, letter case included: "LCD" gives nullopt.
std::optional<PaletteName> palette_named(std::string_view name) {
  if (name == "lcd") return PaletteName::lcd;
  if (name == "white") return PaletteName::white;
  if (name == "green") return PaletteName::green;
  return std::nullopt;
}

}  // namespace kemu::platform
