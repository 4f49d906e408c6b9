// Builds the console font of the emulated BIOS, kept generated in the tree: the 256 code page 437 glyphs
// from the project's own pixel drawings (src/platform/screen/fonts/cp437.txt), and the 8 x 8
// glyphs of the double-byte Shift-JIS characters and the 4 x 8 half-width katakana (single
// bytes A1h-DFh), widened to a whole cell, from the Misaki Gothic font of the Debian
// package fonts-misaki. Writes a C++ source with the three tables.
//   bios_font_generator CP437_TXT MISAKI_TTF OUTPUT_CPP
#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using GlyphRows = std::array<std::uint8_t, 8>;

struct WideGlyph {
  std::uint16_t code;
  GlyphRows rows;
};

bool fail(const std::string& message) {
  std::cerr << "bios_font_generator: " << message << "\n";
  return false;
}

// "XX" (the code in hex) on a line of its own, then 8 rows of 8 pixels, "#" lit, "." not.
bool read_cp437(const char* path, std::array<GlyphRows, 256>& glyphs) {
  std::ifstream file(path);
  if (!file) return fail(std::string("cannot read ") + path);
  std::array<bool, 256> seen{};
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty()) continue;
    const unsigned long code = std::stoul(line, nullptr, 16);
    if (code > 255 || seen[code]) return fail("bad or repeated code " + line);
    seen[code] = true;
    for (std::uint8_t& row : glyphs[code]) {
      if (!std::getline(file, line) || line.size() != 8) return fail("bad rows of " + line);
      row = 0;
      for (char pixel : line)
        row = static_cast<std::uint8_t>(row << 1 | (pixel == '#' ? 1 : 0));
    }
  }
  for (int code = 0; code < 256; ++code)
    if (!seen[code]) return fail("no glyph for code " + std::to_string(code));
  return true;
}

constexpr int first_katakana = 0xA1;
constexpr int last_katakana = 0xDF;
constexpr std::size_t katakana_count = last_katakana - first_katakana + 1;

// The Unicode code point of a Shift-JIS character (code page 932) of one or two bytes, if
// it has one.
std::optional<char32_t> code_point_of(iconv_t converter, std::string bytes) {
  char output[8] = {};
  char* in = bytes.data();
  char* out = output;
  std::size_t in_left = bytes.size();
  std::size_t out_left = sizeof output;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1))
    return std::nullopt;
  if (out_left != sizeof output - 4) return std::nullopt;
  char32_t point = 0;
  for (int i = 3; i >= 0; --i)
    point = point << 8 | static_cast<unsigned char>(output[i]);
  return point;
}

// The glyph of the font's 8-pixel strike, placed in the cell by its baseline.
std::optional<GlyphRows> render(FT_Face face, char32_t point) {
  const FT_UInt index = FT_Get_Char_Index(face, point);
  if (index == 0) return std::nullopt;
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME))
    return std::nullopt;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  const int first_row = static_cast<int>(face->size->metrics.ascender >> 6) - slot->bitmap_top;
  GlyphRows rows{};
  bool any = false;
  for (unsigned r = 0; r < bitmap.rows; ++r) {
    const int cell_row = first_row + static_cast<int>(r);
    if (cell_row < 0 || cell_row >= 8) continue;
    for (unsigned c = 0; c < bitmap.width; ++c) {
      const int cell_column = slot->bitmap_left + static_cast<int>(c);
      if (cell_column < 0 || cell_column >= 8) continue;
      if ((bitmap.buffer[r * bitmap.pitch + c / 8] >> (7 - c % 8)) & 1) {
        rows[cell_row] |= static_cast<std::uint8_t>(0x80 >> cell_column);
        any = true;
      }
    }
  }
  // A blank glyph stands for a character the font does not really have, except the
  // ideographic space.
  if (!any && point != U'\u3000') return std::nullopt;
  return rows;
}

bool is_lead(int byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool is_trail(int byte) {
  return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

// A half-width glyph's four columns, each drawn twice: one whole cell, as the double-byte
// characters take two.
GlyphRows widened(const GlyphRows& rows) {
  GlyphRows wide{};
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int column = 0; column < 4; ++column)
      if (rows[r] & (0x80 >> column)) wide[r] |= static_cast<std::uint8_t>(0xC0 >> (2 * column));
  return wide;
}

bool read_katakana(FT_Face face, iconv_t converter, std::array<GlyphRows, katakana_count>& glyphs) {
  for (int byte = first_katakana; byte <= last_katakana; ++byte) {
    const auto point = code_point_of(converter, std::string(1, static_cast<char>(byte)));
    const auto rows = point ? render(face, *point) : std::nullopt;
    if (!rows) return fail("no half-width katakana glyph for byte " + std::to_string(byte));
    glyphs[static_cast<std::size_t>(byte - first_katakana)] = widened(*rows);
  }
  return true;
}

void read_double_byte(FT_Face face, iconv_t converter, std::vector<WideGlyph>& glyphs) {
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!is_lead(lead)) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!is_trail(trail)) continue;
      const auto point =
          code_point_of(converter, {static_cast<char>(lead), static_cast<char>(trail)});
      if (!point) continue;
      if (const auto rows = render(face, *point))
        glyphs.push_back({static_cast<std::uint16_t>(lead << 8 | trail), *rows});
    }
  }
}

bool read_misaki(const char* path, std::vector<WideGlyph>& glyphs,
                 std::array<GlyphRows, katakana_count>& katakana) {
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library)) return fail("cannot start FreeType");
  if (FT_New_Face(library, path, 0, &face)) return fail(std::string("cannot read ") + path);
  if (FT_Set_Pixel_Sizes(face, 0, 8)) return fail("the font has no 8-pixel size");
  const iconv_t converter = iconv_open("UTF-32LE", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return fail("no CP932 converter");
  read_double_byte(face, converter, glyphs);
  const bool katakana_read = read_katakana(face, converter, katakana);
  iconv_close(converter);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (glyphs.size() < 6000)
    return fail("too few Japanese glyphs: " + std::to_string(glyphs.size()));
  return katakana_read;
}

std::string rows_text(const GlyphRows& rows) {
  std::ostringstream text;
  text << "{";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", rows[i]);
    text << (i ? ", " : "") << hex;
  }
  text << "}";
  return text.str();
}

bool write_source(const char* path, const std::array<GlyphRows, 256>& cp437,
                  const std::vector<WideGlyph>& wide,
                  const std::array<GlyphRows, katakana_count>& katakana) {
  std::ofstream out(path);
  out << "// The BIOS console font's tables, generated by tools/bios_font_generator.cpp (cmake --build\n// BUILD --target bios_font); do not edit.\n"
         "#include \"platform/screen/bios_font.h\"\n\n"
         "namespace kemu::platform::font_data {\n\n"
         "const GlyphRows cp437_glyphs[256] = {\n";
  for (const GlyphRows& rows : cp437)
    out << "  " << rows_text(rows) << ",\n";
  out << "};\n\nconst GlyphRows half_width_katakana_glyphs[" << katakana_count << "] = {\n";
  for (const GlyphRows& rows : katakana)
    out << "  " << rows_text(rows) << ",\n";
  out << "};\n\nconst ShiftJisGlyph shift_jis_glyphs[] = {\n";
  for (const WideGlyph& glyph : wide) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%04X", glyph.code);
    out << "  {" << code << ", " << rows_text(glyph.rows) << "},\n";
  }
  out << "};\n\nconst std::size_t shift_jis_glyph_count = " << wide.size()
      << ";\n\n}  // namespace kemu::platform::font_data\n";
  return out.good() || fail(std::string("cannot write ") + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: bios_font_generator CP437_TXT MISAKI_TTF OUTPUT_CPP\n";
    return 2;
  }
  std::array<GlyphRows, 256> cp437{};
  std::vector<WideGlyph> wide;
  std::array<GlyphRows, katakana_count> katakana{};
  if (!read_cp437(argv[1], cp437) || !read_misaki(argv[2], wide, katakana)) return 1;
  return write_source(argv[3], cp437, wide, katakana) ? 0 : 1;
}
