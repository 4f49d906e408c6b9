// The emulated BIOS teletype on the graphics screen: glyphs in text cells, the control
// bytes, wrapping, scrolling and double-byte characters.
#include <gtest/gtest.h>

#include "platform/screen/bios_font.h"
#include "platform/screen/text_screen.h"

namespace kemu::platform {
namespace {

class Teletype : public ::testing::Test {
 protected:
  // Glyphs reach the screen memory in the graphics mode; under text_video_mode the same writes
  // move the cursor alone, and the cell checks would find nothing drawn.
  Teletype() { text_screen_.set_video_mode(graphics_video_mode); }

  // The eight bytes of a text cell, top row first.
  GlyphRows cell(int column, int row) const {
    GlyphRows rows{};
    for (int r = 0; r < 8; ++r)
      rows[static_cast<std::size_t>(r)] = screen_[screen_offset(column, row * 8 + r)];
    return rows;
  }
  void expect_cursor(int column, int row) const {
    EXPECT_EQ(column, text_screen_.cursor().column);
    EXPECT_EQ(row, text_screen_.cursor().row);
  }

  // Stays ahead of text_screen_, because members are built in declaration order and text_screen_
  // is given this memory.
  ScreenMemory screen_{};
  TextScreen text_screen_{screen_};
};

constexpr GlyphRows box = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
constexpr GlyphRows blank{};

TEST_F(Teletype, DrawsEachCharacterIntoItsCell) {
  screen_.fill(0xFF);
  text_screen_.set_cursor_position(3, 2);
  text_screen_.write("A ");
  EXPECT_EQ(cp437_glyph('A'), cell(3, 2));
  EXPECT_EQ(blank, cell(4, 2)) << "the cell takes the glyph's background too";
  EXPECT_EQ(0xFF, screen_[screen_offset(5, 16)]);
  expect_cursor(5, 2);
}

TEST(Font, CoversEveryCodeOfCodePage437) {
  int blank_glyphs = 0;
  for (int code = 0; code < 256; ++code)
    blank_glyphs += cp437_glyph(static_cast<std::uint8_t>(code)) == blank;
  EXPECT_EQ(3, blank_glyphs) << "only 00h, the space and FFh are empty";
  EXPECT_NE(cp437_glyph(0xC4), cp437_glyph(0xCD));
}

// Half-width katakana take one cell each: the Misaki font's 4 x 8 glyph, each column
// doubled. A (B1h) is drawn there as ###. / ..#. / .##. / .#.. / .#.. / #... .
TEST_F(Teletype, HalfWidthKatakanaTakeOneCellOfTheWidenedGlyph) {
  // Two literals, since a hex escape takes every hex digit that follows and \xDFA would be read as
  // one number.
  text_screen_.write(
      "\xB1\xDF"
      "A");
  // Doubling turns ###. into 11111100 = FCh and ..#. into 00001100 = 0Ch; the font's six rows
  // leave the last two at zero.
  EXPECT_EQ((GlyphRows{0xFC, 0x0C, 0x3C, 0x30, 0x30, 0xC0, 0x00, 0x00}), cell(0, 0));
  EXPECT_EQ(single_byte_glyph(0xDF), cell(1, 0));
  EXPECT_EQ(cp437_glyph('A'), cell(2, 0));
  expect_cursor(3, 0);
}

TEST(Font, SingleBytesA1hToDFhAreKatakana) {
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    const bool katakana = code >= 0xA1 && code <= 0xDF;
    // Comparing the two truths checks both directions: the 63 katakana bytes must differ from code
    // page 437 and the other 193 must match it.
    EXPECT_EQ(katakana, single_byte_glyph(byte) != cp437_glyph(byte)) << code;
    if (katakana) {
      EXPECT_NE(blank, single_byte_glyph(byte)) << code;
    }
  }
}

struct ControlCase {
  std::string text;
  int column;
  int row;
};

// The parameter comes through WithParamInterface, as TestWithParam would bring in a second
// ::testing::Test base beside that of Teletype.
class ControlBytes : public Teletype, public ::testing::WithParamInterface<ControlCase> {};

// From column 10, "ab\b" ends at 10 + 2 - 1 = 11. A backspace at column 0 stays there instead of
// climbing to the row above, and a line feed keeps the column.
TEST_P(ControlBytes, MoveTheCursor) {
  text_screen_.set_cursor_position(10, 5);
  text_screen_.write(GetParam().text);
  expect_cursor(GetParam().column, GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(Cases, ControlBytes,
                         ::testing::Values(ControlCase{"\r", 0, 5}, ControlCase{"\n", 10, 6},
                                           ControlCase{"\r\n", 0, 6}, ControlCase{"ab\b", 11, 5},
                                           ControlCase{"\b\b", 8, 5}, ControlCase{"\a", 10, 5},
                                           ControlCase{"\r\b", 0, 5}));

TEST_F(Teletype, BellAndBackspaceDrawNothing) {
  // After the backspace the cursor is on the x again, so an erasing backspace or a drawn bell
  // glyph would spoil cell (0, 0).
  text_screen_.write("x\b\a");
  EXPECT_EQ(cp437_glyph('x'), cell(0, 0));
  EXPECT_EQ(blank, cell(1, 0));
}

TEST_F(Teletype, WrapsAfterTheLastColumn) {
  text_screen_.set_cursor_position(78, 0);
  text_screen_.write("wrap");
  EXPECT_EQ(cp437_glyph('r'), cell(79, 0));
  EXPECT_EQ(cp437_glyph('a'), cell(0, 1));
  expect_cursor(2, 1);
}

TEST_F(Teletype, ScrollsTheWholeScreenUpByATextRowAtTheBottom) {
  text_screen_.write("top\r\nsecond");
  text_screen_.set_cursor_position(0, 24);
  // The line feed on row 24 scrolls and keeps column 4: "second" moves from row 1 to 0, "last"
  // from 24 to 23.
  text_screen_.write("last\n");
  EXPECT_EQ(cp437_glyph('s'), cell(0, 0));
  EXPECT_EQ(cp437_glyph('l'), cell(0, 23));
  EXPECT_EQ(blank, cell(0, 24));
  expect_cursor(4, 24);
  text_screen_.set_cursor_position(79, 24);
  // Filling column 79 wraps at once, without waiting for another character, so z has already moved
  // up a row.
  text_screen_.write("z");
  EXPECT_EQ(cp437_glyph('z'), cell(79, 23)) << "a wrap below the last row scrolls too";
  expect_cursor(0, 24);
}

TEST_F(Teletype, TextModesMoveTheCursorWithoutDrawing) {
  text_screen_.set_video_mode(text_video_mode);
  text_screen_.write("abc\r\nde");
  EXPECT_EQ(ScreenMemory{}, screen_);
  expect_cursor(2, 1);
}

// "あ" is 82 A0 in Shift-JIS.
TEST_F(Teletype, DoubleByteCharactersTakeTwoCellsOfTheDoubledGlyph) {
  const GlyphRows glyph = *shift_jis_glyph(0x82, 0xA0);
  text_screen_.write("\x82\xA0!");
  for (std::size_t r = 0; r < 8; ++r) {
    std::uint16_t doubled = 0;
    // Each glyph bit becomes two: a row A0h = 10100000 widens to CC00h, whose high byte CCh
    // belongs in the left cell and low byte 00h in the right.
    for (int bit = 7; bit >= 0; --bit)
      doubled = static_cast<std::uint16_t>(doubled << 2 | ((glyph[r] >> bit) & 1) * 3);
    EXPECT_EQ(doubled >> 8, cell(0, 0)[r]);
    EXPECT_EQ(doubled & 0xFF, cell(1, 0)[r]);
  }
  EXPECT_EQ(cp437_glyph('!'), cell(2, 0));
  expect_cursor(3, 0);
}

TEST_F(Teletype, APairMaySpanTwoWrites) {
  // A lead byte is held back, neither drawn nor moving the cursor, until its trail byte arrives.
  text_screen_.write("\x82");
  expect_cursor(0, 0);
  text_screen_.write("\xA0");
  expect_cursor(2, 0);
  EXPECT_NE(blank, cell(0, 0));
}

TEST_F(Teletype, APairNeverSplitsAcrossRows) {
  text_screen_.set_cursor_position(79, 3);
  text_screen_.write("\x82\xA0");
  EXPECT_EQ(blank, cell(79, 3));
  EXPECT_NE(blank, cell(0, 4));
  expect_cursor(2, 4);
}

TEST_F(Teletype, CharactersWithoutAGlyphShowAsABox) {
  text_screen_.write("\x85\x40");  // no character of code page 932
  EXPECT_EQ(0xFF, cell(0, 0)[0]);
  // The box spans both cells as one frame: 80h is its left edge, 01h its right, with no line
  // between.
  EXPECT_EQ(0x80, cell(0, 0)[3]);
  EXPECT_EQ(0x01, cell(1, 0)[3]);
  // The carriage return is not swallowed as a trail byte: the lone lead byte becomes a one-cell
  // box, then the cursor goes to column 0.
  text_screen_.write("\x82\r");  // a lead byte without its trail byte
  EXPECT_EQ(box, cell(2, 0));
  expect_cursor(0, 0);
  text_screen_.set_cursor_position(10, 1);
  text_screen_.write("\x82");
  text_screen_.set_cursor_position(20, 2);
  EXPECT_EQ(box, cell(10, 1)) << "a cursor move ends the waiting lead byte";
  // b is 62h, a valid trail byte, so it would complete a pair with 82h if the lead byte were still
  // waiting.
  text_screen_.write("b");
  EXPECT_EQ(cp437_glyph('b'), cell(20, 2));
}

TEST_F(Teletype, JapaneseMessagesHaveGlyphs) {
  // "無効な値が指定されています."
  const std::string message =
      "\x96\xb3\x8c\xf8\x82\xc8\x92\x6c\x82\xaa\x8e\x77\x92\xe8\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82"
      "\xdc\x82\xb7";
  // The message holds only double-byte characters, so a step of two keeps lead and trail bytes
  // aligned.
  for (std::size_t i = 0; i < message.size(); i += 2) {
    EXPECT_TRUE(shift_jis_glyph(static_cast<std::uint8_t>(message[i]),
                                static_cast<std::uint8_t>(message[i + 1])))
        << "at byte " << i;
  }
}

TEST_F(Teletype, SettingTheModeHomesTheCursorAndKeepsTheScreen) {
  text_screen_.write("abc");
  text_screen_.set_video_mode(text_video_mode);
  expect_cursor(0, 0);
  EXPECT_EQ(cp437_glyph('a'), cell(0, 0));
}

TEST_F(Teletype, CursorPositionsOffTheGridAreClamped) {
  text_screen_.set_cursor_position(200, 200);
  expect_cursor(79, 24);
}

}  // namespace
}  // namespace kemu::platform
