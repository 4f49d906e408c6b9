// The console font of the emulated BIOS: an 8 x 8 glyph for each of the 256 codes of code
// page 437, one for each half-width katakana (single bytes A1h-DFh of code page 932), and
// an 8 x 8 glyph for each double-byte Shift-JIS character the Misaki font draws. The tables are
// generated at build time (tools/bios_font_generator.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kemu::platform {

// Eight rows, top first; the leftmost pixel in the most significant bit.
using GlyphRows = std::array<std::uint8_t, 8>;

const GlyphRows& cp437_glyph(std::uint8_t code);
// The console's glyph of a single byte: the half-width katakana for A1h-DFh, as code page
// 932 reads them, else the code page 437 glyph.
const GlyphRows& single_byte_glyph(std::uint8_t code);
// The glyph of a Shift-JIS pair, or none when the font has no glyph for it.
std::optional<GlyphRows> shift_jis_glyph(std::uint8_t lead, std::uint8_t trail);

namespace font_data {

struct ShiftJisGlyph {
  std::uint16_t code;  // lead byte high, trail byte low
  GlyphRows rows;
};

extern const GlyphRows cp437_glyphs[256];
// A1h to DFh, the Misaki font's half-width glyphs with each column doubled.
extern const GlyphRows half_width_katakana_glyphs[63];
// Sorted by code.
extern const ShiftJisGlyph shift_jis_glyphs[];
extern const std::size_t shift_jis_glyph_count;

}  // namespace font_data

}  // namespace kemu::platform
