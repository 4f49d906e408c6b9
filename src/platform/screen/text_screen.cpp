// The emulated BIOS video state and its teletype on the graphics screen.
#include "platform/screen/text_screen.h"

#include <algorithm>

#include "platform/console/sjis.h"
#include "platform/screen/bios_font.h"

namespace kemu::platform {

namespace {

constexpr std::uint8_t bell = 0x07;
constexpr std::uint8_t backspace = 0x08;
constexpr std::uint8_t line_feed_byte = 0x0A;
constexpr std::uint8_t carriage_return = 0x0D;

// What a character without a glyph shows: the outline of its cell.
constexpr GlyphRows box_glyph = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};

bool is_sjis_trail_byte(std::uint8_t byte) {
  return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

// The 8-pixel glyph stretched over two cells: each pixel twice as wide.
std::array<GlyphRows, 2> doubled_width(const GlyphRows& rows) {
  std::array<GlyphRows, 2> halves{};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::uint16_t wide = 0;
    for (int bit = 7; bit >= 0; --bit)
      wide = static_cast<std::uint16_t>(wide << 2 | ((rows[r] >> bit) & 1) * 3);
    halves[0][r] = static_cast<std::uint8_t>(wide >> 8);
    halves[1][r] = static_cast<std::uint8_t>(wide);
  }
  return halves;
}

// The box across two cells: the cells' outlines joined into one.
std::array<GlyphRows, 2> wide_box() {
  std::array<GlyphRows, 2> halves{box_glyph, box_glyph};
  for (std::size_t r = 1; r + 1 < box_glyph.size(); ++r) {
    halves[0][r] = 0x80;
    halves[1][r] = 0x01;
  }
  return halves;
}

}  // namespace

void TextScreen::set_video_mode(std::uint8_t mode) {
  pending_lead_.reset();
  mode_ = mode;
  cursor_ = {};
}

void TextScreen::set_cursor_shape(std::uint8_t start_line, std::uint8_t end_line) {
  shape_ = {start_line, end_line};
}

void TextScreen::set_cursor_position(std::uint8_t column, std::uint8_t row) {
  finish_lone_lead();
  cursor_ = {std::min<std::uint8_t>(column, text_grid_columns - 1),
             std::min(row, text_grid_last_row)};
}

void TextScreen::write(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (pending_lead_) {
      const std::uint8_t lead = *pending_lead_;
      pending_lead_.reset();
      if (is_sjis_trail_byte(byte)) {
        write_pair(lead, byte);
        continue;
      }
      pending_lead_ = lead;
      finish_lone_lead();
    }
    if (is_sjis_lead_byte(byte))
      pending_lead_ = byte;
    else
      write_byte(byte);
  }
}

// A lead byte that no trail byte followed is a character without a glyph.
void TextScreen::finish_lone_lead() {
  if (!pending_lead_) return;
  pending_lead_.reset();
  draw_cell(cursor_.column, box_glyph);
  advance();
}

void TextScreen::write_byte(std::uint8_t byte) {
  switch (byte) {
    case carriage_return:
      cursor_.column = 0;
      return;
    case line_feed_byte:
      line_feed();
      return;
    case backspace:
      if (cursor_.column > 0) --cursor_.column;
      return;
    case bell:
      return;
    default:
      draw_cell(cursor_.column, single_byte_glyph(byte));
      advance();
  }
}

// A character of two cells starts on the next row when only one cell is left.
void TextScreen::write_pair(std::uint8_t lead, std::uint8_t trail) {
  if (cursor_.column == text_grid_columns - 1) {
    cursor_.column = 0;
    line_feed();
  }
  const std::optional<GlyphRows> glyph = shift_jis_glyph(lead, trail);
  const std::array<GlyphRows, 2> halves = glyph ? doubled_width(*glyph) : wide_box();
  draw_cell(cursor_.column, halves[0]);
  draw_cell(cursor_.column + 1, halves[1]);
  advance();
  advance();
}

// The cell's eight rows take the glyph's pixels, lit or not, as the BIOS writes them.
void TextScreen::draw_cell(int column, const GlyphRows& rows) {
  if (!drawing()) return;
  const int top = cursor_.row * text_cell_px;
  for (int r = 0; r < text_cell_px; ++r)
    screen_[screen_offset(column, top + r)] = rows[static_cast<std::size_t>(r)];
}

void TextScreen::advance() {
  if (++cursor_.column < text_grid_columns) return;
  cursor_.column = 0;
  line_feed();
}

void TextScreen::line_feed() {
  if (cursor_.row < text_grid_last_row)
    ++cursor_.row;
  else
    scroll_up();
}

// Every pixel row moves up by one text row (its bank stays the same), and the last text
// row is cleared.
void TextScreen::scroll_up() {
  if (!drawing()) return;
  constexpr std::size_t moved_bytes = screen_row_bytes * (text_cell_px / 2);
  for (std::size_t bank = 0; bank < 2; ++bank) {
    std::uint8_t* start = screen_.data() + bank * screen_bank_stride;
    std::copy(start + moved_bytes, start + screen_bank_bytes, start);
    std::fill(start + screen_bank_bytes - moved_bytes, start + screen_bank_bytes, std::uint8_t{0});
  }
}

}  // namespace kemu::platform
