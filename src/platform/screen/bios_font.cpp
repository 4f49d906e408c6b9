// Glyph look-up in the generated font tables.
#include "platform/screen/bios_font.h"

#include <algorithm>

namespace kemu::platform {

// Finds glyphs in constant tables: single bytes index directly, double-byte characters go through
// a binary search.
const GlyphRows& cp437_glyph(std::uint8_t code) {
  return font_data::cp437_glyphs[code];
}

const GlyphRows& single_byte_glyph(std::uint8_t code) {
  constexpr std::uint8_t first_katakana = 0xA1;
  constexpr std::uint8_t last_katakana = 0xDF;
  // The katakana table starts at A1h, so B1h reads entry 16 and DFh the last, 62.
  if (code >= first_katakana && code <= last_katakana)
    return font_data::half_width_katakana_glyphs[code - first_katakana];
  return font_data::cp437_glyphs[code];
}

std::optional<GlyphRows> shift_jis_glyph(std::uint8_t lead, std::uint8_t trail) {
  const auto code = static_cast<std::uint16_t>(lead << 8 | trail);
  const font_data::ShiftJisGlyph* begin = font_data::shift_jis_glyphs;
  const font_data::ShiftJisGlyph* end = begin + font_data::shift_jis_glyph_count;
  const auto found = std::lower_bound(
      begin, end, code,
      [](const font_data::ShiftJisGlyph& g, std::uint16_t c) { return g.code < c; });
  // lower_bound gives the first code not below the wanted one, which may be the end or a larger
  // code, so both are ruled out.
  if (found == end || found->code != code) return std::nullopt;
  return found->rows;
}

}  // namespace kemu::platform
