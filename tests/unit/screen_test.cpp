// The screen model: bitmap addressing, put modes, the pixel drawing, text, cls and locate.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "core/executor.h"
#include "core/loader.h"
#include "screen/drawing.h"
#include "screen/put_mode.h"
#include "screen/text_statements.h"
#include "screen/video.h"
#include "test_host.h"

namespace kemu::screen {
namespace {

// Checks the screen code from single bytes up to whole script lines. The first tests call the
// addressing, copying, combining and line-stepping functions directly with worked values. The
// ScreenScript fixture then compiles lines, runs them on a headless interpreter and compares
// pixels, console text and ScreenState; the classes derived from it repeat this over tables of
// cases. Its screen and state last for a whole test, so a later run draws on what an earlier one
// left. The Video tests at the end work on the host alone, without a script.
const std::string invalid_value =
    "\x96\xb3\x8c\xf8\x82\xc8\x92\x6c\x82\xaa\x8e\x77\x92\xe8\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82"
    "\xdc\x82\xb7.";

// A row has 80 bytes and a bank holds every second row, so the offset in a bank is y / 2 * 80 + x
// / 8. Bank one starts at 8000 in a bitmap but at 8192 in screen memory: pixel (8, 3) is byte 81
// of it, giving 8081 and 8273.
struct AddressCase {
  int x;
  int y;
  std::size_t bitmap_offset;
  std::size_t screen_offset;
  std::uint8_t mask;
};

class Addressing : public ::testing::TestWithParam<AddressCase> {};

TEST_P(Addressing, EvenRowsInBankZeroOddRowsInBankOne) {
  const AddressCase& c = GetParam();
  EXPECT_EQ(c.bitmap_offset, bitmap_offset(c.x / 8, c.y));
  EXPECT_EQ(c.screen_offset, screen_offset(c.x / 8, c.y));
  // The leftmost pixel is the highest bit: x = 322 leaves 2 after division by 8, so the mask is
  // 0x80 >> 2 = 0x20.
  EXPECT_EQ(c.mask, pixel_mask(c.x));
}

INSTANTIATE_TEST_SUITE_P(Cases, Addressing,
                         ::testing::Values(AddressCase{0, 0, 0, 0, 0x80},
                                           AddressCase{0, 1, 8000, 8192, 0x80},
                                           AddressCase{7, 2, 80, 80, 0x01},
                                           AddressCase{8, 3, 8081, 8273, 0x80},
                                           AddressCase{639, 198, 7999, 7999, 0x01},
                                           AddressCase{639, 199, 15999, 16191, 0x01},
                                           AddressCase{322, 100, 4040, 4040, 0x20}));

TEST(WholeBitmaps, CopiesGoBankByBank) {
  platform::ScreenMemory screen{};
  BankedBitmap bitmap;
  // The four bytes are the first and last of each bank, so a copy that is one byte short or
  // shifted at either end shows up.
  bitmap.at(0, 0) = 0x11;
  bitmap.at(79, 198) = 0x22;
  bitmap.at(0, 1) = 0x33;
  bitmap.at(79, 199) = 0x44;
  bitmap_to_screen(bitmap, screen);
  EXPECT_EQ(0x11, screen[0]);
  EXPECT_EQ(0x22, screen[7999]);
  EXPECT_EQ(0, screen[8000]) << "the gap between the banks stays empty";
  EXPECT_EQ(0x33, screen[8192]);
  EXPECT_EQ(0x44, screen[8192 + 7999]);
  BankedBitmap back;
  screen_to_bitmap(screen, back);
  EXPECT_EQ(bitmap.bytes, back.bytes);
  clear_screen(screen);
  // Compares the whole memory, the 192 bytes between the banks included.
  EXPECT_EQ(platform::ScreenMemory{}, screen);
  clear_bitmap(back);
  EXPECT_EQ(BankedBitmap{}.bytes, back.bytes);
}

struct CombineCase {
  std::uint16_t mode;
  std::uint8_t expected;
};

class CombineByte : public ::testing::TestWithParam<CombineCase> {};

TEST_P(CombineByte, FirstModeBitDecides) {
  // The destination comes first and the source second. 0xCC and 0xAA hold all four pairings of a
  // destination and a source bit, so each result is the full truth table of its mode.
  EXPECT_EQ(GetParam().expected, combine_byte(0xCC, 0xAA, static_cast<PutMode>(GetParam().mode)))
      << "mode " << GetParam().mode;
}

// When several mode bits are set the lowest wins: 0x06 holds the bits of not (0x02) and and (0x04)
// and acts as not, and 0x0C acts as and, not or. The not mode inverts the source and ignores the
// destination: 0xAA becomes 0x55.
INSTANTIATE_TEST_SUITE_P(Cases, CombineByte,
                         ::testing::Values(CombineCase{0x01, 0xAA},  // pset
                                           CombineCase{0x06, 0x55},  // preset acts as not
                                           CombineCase{0x02, 0x55},  // not
                                           CombineCase{0x04, 0x88},  // and
                                           CombineCase{0x08, 0xEE},  // or
                                           CombineCase{0x10, 0x66},  // xor
                                           CombineCase{0x20, 0x77},  // nand
                                           CombineCase{0x40, 0x11},  // nor
                                           CombineCase{0x0C, 0x88},  // and before or
                                           CombineCase{0x80, 0xAA},  // no mode bit: copy
                                           CombineCase{0x00, 0xAA}));

// The table above runs under the suite name Cases/CombineByte, so this plain test can use the bare
// name without a clash of fixtures.
TEST(CombineByte, PresetOfAnyDestinationIsTheInvertedSource) {
  for (int dst : {0x00, 0x5A, 0xFF})
    EXPECT_EQ(0xF0, combine_byte(static_cast<std::uint8_t>(dst), 0x0F, PutMode::preset));
}

using Points = std::vector<std::pair<int, int>>;

// The points are compared in drawing order, so direction matters as well as the set of pixels.
struct LineCase {
  const char* name;
  int x1, y1, x2, y2;
  Points points;
};

class LinePoints : public ::testing::TestWithParam<LineCase> {};

TEST_P(LinePoints, FollowTheTruncatedDda) {
  const LineCase& c = GetParam();
  Points points;
  // Collects the points through the callback, so the stepping is tested without a screen or a pen.
  for_each_line_point(c.x1, c.y1, c.x2, c.y2, [&](int x, int y) { points.emplace_back(x, y); });
  EXPECT_EQ(c.points, points);
}

// The longer axis moves one pixel a step and the other adds a fraction that is cut off, not
// rounded. In "shallow" y is 0.3 * x: 1.2 gives 1 at x = 4 and 2.1 gives 2 at x = 7. The sum falls
// just short of 3 at x = 10, so the line ends at (10, 2) and misses its given end. "reversed"
// starts exactly on (10, 3), so the two directions differ in that one pixel.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinePoints,
    ::testing::Values(
        LineCase{
            "shallow",
            0,
            0,
            10,
            3,
            {{0, 0},
              {1, 0},
              {2, 0},
              {3, 0},
              {4, 1},
              {5, 1},
              {6, 1},
              {7, 2},
              {8, 2},
              {9, 2},
              {10, 2}}
},
        LineCase{"reversed",
                 10,
                 3,
                 0,
                 0,
                 {{10, 3},
                  {9, 2},
                  {8, 2},
                  {7, 2},
                  {6, 1},
                  {5, 1},
                  {4, 1},
                  {3, 0},
                  {2, 0},
                  {1, 0},
                  {0, 0}}},
        LineCase{"steep",
                 0,
                 0,
                 3,
                 10,
                 {{0, 0},
                  {0, 1},
                  {0, 2},
                  {0, 3},
                  {1, 4},
                  {1, 5},
                  {1, 6},
                  {2, 7},
                  {2, 8},
                  {2, 9},
                  {2, 10}}},
        LineCase{"diagonal", 0, 0, 5, 5, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        LineCase{"vertical_up", 4, 3, 4, 0, {{4, 3}, {4, 2}, {4, 1}, {4, 0}}},
        LineCase{"single_point", 7, 9, 7, 9, {{7, 9}}}),
    [](const auto& line_case) { return std::string(line_case.param.name); });

// A headless interpreter that compiles and runs script lines, and reads screen pixels.
class ScreenScript : public ::testing::Test {
 protected:
  // These tests compile and run lines without run_script, so the fixture prepares the variables
  // itself.
  ScreenScript() { interpreter().variables.set_extra_count(0); }
  core::Interpreter& interpreter() { return test_host_.interpreter(); }
  ScreenState& state() { return interpreter().screen; }
  platform::ScreenMemory& screen() { return test_host_.host().screen_memory(); }

  // Compiles the lines (numbered from 1) and runs them; -1 when a line failed to compile.
  int run(const std::vector<std::string>& lines) {
    // Drops the lines of an earlier run() in the same test, which would otherwise be executed
    // again.
    interpreter().program.start();
    std::uint16_t number = 0;
    for (const std::string& line : lines) {
      // The first bad line ends the compilation and nothing runs. The number passed here is the
      // one that error messages print.
      if (core::compile_line(interpreter(), line + "\n", ++number) != 0) return -1;
    }
    // The result is not looked at: 0 from run() means just that the lines compiled, and an error
    // while running has to be read from console().
    core::run_program(interpreter());
    return 0;
  }
  // Takes coordinates on the screen only; there is no range check before the byte is read.
  bool lit(int x, int y) { return (screen()[screen_offset(x / 8, y)] & pixel_mask(x)) != 0; }
  std::set<std::pair<int, int>> lit_pixels() {
    std::set<std::pair<int, int>> pixels;
    // max_x() and max_y() are the last valid coordinates, so both loops include them.
    for (int y = 0; y <= max_y(); ++y)
      for (int x = 0; x <= max_x(); ++x)
        if (lit(x, y)) pixels.emplace(x, y);
    return pixels;
  }
  std::string console() { return test_host_.console(); }

  // Owns the interpreter, the screen memory and the console text, all new for each test.
  testing::TestHost test_host_;
};

TEST_F(ScreenScript, PlotPointChangesOneBit) {
  plot_point(state(), 0, 1, Pen::set);
  EXPECT_EQ(0x80, screen()[8192]);
  // With all bits set, clearing one must leave 0xFE in its byte and 0xFF in the neighbour.
  screen().fill(0xFF);
  plot_point(state(), 639, 199, Pen::clear);
  EXPECT_EQ(0xFE, screen()[8192 + 7999]);
  EXPECT_EQ(0xFF, screen()[8192 + 7998]);
  EXPECT_EQ(Pen::clear, state().pen) << "the pen stays off";
}

TEST_F(ScreenScript, PsetLightsAndClearsPixels) {
  // Blanks and letter case do not matter, even inside "O N", and a field after the pen word is
  // ignored. Coordinates are cut to 16 bits: 65541 - 65536 = 5, so that line lights (5, 0). Pixel
  // (10, 20) is lit and then cleared, so it is missing below.
  ASSERT_EQ(0, run({"pset 639,199", "pset 10,20", "PSET 11 , 20 , O N", "pset 10,20,OFF",
                    "pset 65541,0", "pset 1,2,on,ignored"}));
  EXPECT_EQ((std::set<std::pair<int, int>>{
                {639, 199},
                {11,  20 },
                {5,   0  },
                {1,   2  }
  }),
            lit_pixels());
  EXPECT_EQ("", console());
}

struct RangeCase {
  std::string line;
};

// These values compile and fail when the line is executed, unlike those of CompileErrors.
class RangeChecks : public ScreenScript, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeChecks, EndTheRunWithTheInvalidValueMessage) {
  ASSERT_EQ(0, run({"pset 1,1", GetParam().line, "pset 2,2"}));
  EXPECT_EQ("\r\n 2:" + invalid_value + "\r\n", console());
  EXPECT_EQ((std::set<std::pair<int, int>>{
                {1, 1}
  }),
            lit_pixels())
      << "nothing drawn after";
}

INSTANTIATE_TEST_SUITE_P(Cases, RangeChecks,
                         ::testing::Values(RangeCase{"pset 640,0"}, RangeCase{"pset 0,200"},
                                           RangeCase{"pset -1,0"}, RangeCase{"pset 0,-1"},
                                           RangeCase{"line 0,0,640,10"},
                                           RangeCase{"line -1,0,10,10"},
                                           RangeCase{"box 0,0,10,200"}, RangeCase{"box 0,-5,3,3"},
                                           RangeCase{"line 5,5,5,5000"}));

class CompileErrors : public ScreenScript, public ::testing::WithParamInterface<std::string> {};

TEST_P(CompileErrors, AreSyntaxErrors) {
  EXPECT_EQ(-1, run({GetParam()}));
  EXPECT_EQ("\r\n 1:syntax error.\r\n", console());
}

// The long entries are one character over the limits: 16 for a coordinate where 15 fit, and 80 for
// a text where 79 fit. Trailing blanks are an error after "cls" and after a putmode word, though a
// bare "putmode" accepts them.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompileErrors,
    ::testing::Values("pset", "pset 1", "pset ,1", "pset 1,2,blue", "pset 1234567890123456,0",
                      "line 1,2,3", "line 1,2,3,", "box 1,2,3,4,dim", "line 0,0,0,1234567890123456",
                      "putmode bogus", "putmode xor ;comment", "putmode xor ", "locate", "locate 1",
                      "locate ,1", "locate 1234567890123456,0", "text", "cls x", "cls ;", "cls  ",
                      "text 1234567890123456,0", "text 0,0,\"" + std::string(80, 'a') + "\"",
                      "text 0,0," + std::string(80, '1')));

TEST_F(ScreenScript, FifteenCharacterCoordinatesFit) {
  // The other side of the limits in CompileErrors; leading zeros fill the length while the value
  // stays 1.
  EXPECT_EQ(0, run({"pset 000000000000001,2", "locate 000000000000001,2",
                    "text 000000000000001,2,\"" + std::string(79, 'a') + "\""}));
  EXPECT_TRUE(lit(1, 2));
}

TEST_F(ScreenScript, LineAndBoxDrawWithThePen) {
  // The second line has equal ends and draws nothing, although for_each_line_point yields one
  // point for such a line: the statement itself leaves it out.
  ASSERT_EQ(0, run({"line 0,0,10,3", "line 5,5,5,5"}));
  EXPECT_EQ(
      (std::set<std::pair<int, int>>{
          {0,  0},
          {1,  0},
          {2,  0},
          {3,  0},
          {4,  1},
          {5,  1},
          {6,  1},
          {7,  2},
          {8,  2},
          {9,  2},
          {10, 2}
  }),
      lit_pixels());
  // Draws over the pixels of the run before. Erasing works because the same ends in the same order
  // give the same points.
  ASSERT_EQ(0, run({"line 0,0,10,3,off"}));
  EXPECT_TRUE(lit_pixels().empty());
}

TEST_F(ScreenScript, BoxCornersInEitherOrderDrawOneOutline) {
  ASSERT_EQ(0, run({"box 2,3,6,5"}));
  const auto forward = lit_pixels();
  // Two rows of 5 and two sides of 1 between them make 12.
  EXPECT_EQ(12u, forward.size()) << "5 x 3 pixels, corners once";
  screen().fill(0);
  ASSERT_EQ(0, run({"box 6,5,2,3"}));
  EXPECT_EQ(forward, lit_pixels());
  screen().fill(0);
  // A box without width is still drawn, as a column of 11 pixels, while one whose corners coincide
  // draws nothing.
  ASSERT_EQ(0, run({"box 10,10,10,20"}));
  EXPECT_EQ(11u, lit_pixels().size());
  screen().fill(0);
  ASSERT_EQ(0, run({"box 7,7,7,7"}));
  EXPECT_TRUE(lit_pixels().empty());
}

struct PutmodeCase {
  std::string line;
  PutMode mode;
};

class PutmodeWords : public ScreenScript, public ::testing::WithParamInterface<PutmodeCase> {};

TEST_P(PutmodeWords, SelectTheirMode) {
  // Starts from a mode other than pset, so the bare "putmode" has to set pset and cannot pass by
  // leaving the mode alone.
  state().put_mode = PutMode::nor_op;
  ASSERT_EQ(0, run({GetParam().line}));
  EXPECT_EQ(GetParam().mode, state().put_mode);
}

INSTANTIATE_TEST_SUITE_P(Cases, PutmodeWords,
                         ::testing::Values(PutmodeCase{"putmode", PutMode::pset},
                                           PutmodeCase{"putmode  ", PutMode::pset},
                                           PutmodeCase{"putmode XOR", PutMode::xor_op},
                                           PutmodeCase{"putmode preset", PutMode::preset},
                                           PutmodeCase{"putmode Not", PutMode::not_op},
                                           PutmodeCase{"putmode and", PutMode::and_op},
                                           PutmodeCase{"putmode or", PutMode::or_op},
                                           PutmodeCase{"putmode nand", PutMode::nand_op},
                                           PutmodeCase{"putmode nor", PutMode::nor_op},
                                           PutmodeCase{"putmode pset", PutMode::pset}));

TEST_F(ScreenScript, LocateSetsTheImageOriginUnchecked) {
  // Both fields are expressions, here 4 * 2 + 2 = 10. The negative row is stored as it is, where
  // pset would end the run.
  ASSERT_EQ(0, run({"a=4", "locate a*2+2, -3"}));
  EXPECT_EQ(10, state().image_origin.column);
  EXPECT_EQ(-3, state().image_origin.row);
}

struct ClsCase {
  std::string line;
  bool screen_cleared;
  bool work_buffer_cleared;
};

class ClsValues : public ScreenScript, public ::testing::WithParamInterface<ClsCase> {};

TEST_P(ClsValues, ClearTheScreenTheWorkBufferOrBoth) {
  // Everything is filled or set to a known value first, so that what cls must leave alone can be
  // told from what it clears.
  screen().fill(0xFF);
  state().work_buffer.bytes.fill(0xFF);
  state().pattern_buffer.bytes.fill(0xFF);
  state().image_origin = {3, 4};
  state().text_cursor = {5, 6};
  ASSERT_EQ(0, run({GetParam().line}));
  // The last byte of bank one, and below the last byte of the work buffer: a clear that stops
  // early would leave 0xFF there.
  EXPECT_EQ(GetParam().screen_cleared ? 0 : 0xFF, screen()[8192 + 7999]);
  EXPECT_EQ(GetParam().work_buffer_cleared ? 0 : 0xFF, state().work_buffer.bytes[15999]);
  EXPECT_EQ(0xFF, state().pattern_buffer.bytes[0]);
  EXPECT_EQ(3, state().image_origin.column);
  EXPECT_EQ(4, state().image_origin.row);
  EXPECT_EQ(5, state().text_cursor.column);
  EXPECT_EQ(6, state().text_cursor.row);
}

// The value is cut to 16 bits, so 65537 acts as 1 and clears the screen alone. 3 clears both, as
// cls without a value does.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClsValues,
    ::testing::Values(ClsCase{"cls", true, true}, ClsCase{"cls 1", true, false},
                      ClsCase{"cls 2", false, true}, ClsCase{"cls 3", true, true},
                      ClsCase{"cls 12abc", true, true}, ClsCase{"cls 65537", true, false}));

struct TextCompileCase {
  std::string line;
  std::string x_text;
  std::string y_text;
  std::string content;
  TextKind kind;
};

class TextFields : public ScreenScript, public ::testing::WithParamInterface<TextCompileCase> {};

TEST_P(TextFields, AreCutAsWritten) {
  // Compiles without running, so the fields can be read from the statement just added at the
  // program's tail.
  interpreter().program.start();
  ASSERT_EQ(0, core::compile_line(interpreter(), GetParam().line + "\n", 1));
  const auto& args = core::arguments_of<TextArgs>(*interpreter().program.tail());
  EXPECT_EQ(GetParam().x_text, args.x_text);
  EXPECT_EQ(GetParam().y_text, args.y_text);
  EXPECT_EQ(GetParam().content, args.content);
  EXPECT_EQ(GetParam().kind, args.kind);
}

// Coordinates and expressions lose their blanks and become lower case, while quoted text is kept
// as written. The text reaches to the last quote on the line, so inner quotes belong to it and
// what follows is dropped. A lone quote, or a quote inside an expression, leaves nothing to write.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFields,
    ::testing::Values(
        TextCompileCase{"text 0,0,\"Hello\"", "0", "0", "Hello", TextKind::literal},
        TextCompileCase{"text A + 1 , 2", "a+1", "2", "", TextKind::nothing},
        TextCompileCase{"text ,,\" A, b \" tail", "", "", " A, b ", TextKind::literal},
        TextCompileCase{"text 1,2, A - 1", "1", "2", "a-1", TextKind::expression},
        TextCompileCase{"text 1,2,\"", "1", "2", "", TextKind::nothing},
        TextCompileCase{"text 1,2,a\"b\"", "1", "2", "", TextKind::nothing},
        TextCompileCase{"text 1,2,\"say \"hi\"\"", "1", "2", "say \"hi\"", TextKind::literal}));

TEST_F(ScreenScript, TextGoesOnWhereTheLastTextEnded) {
  // Empty coordinates continue at the stored cursor: 5 + 5 characters end in column 10.
  ASSERT_EQ(0, run({"text 0,0,\"Hello\"", "text ,,\"World\""}));
  EXPECT_EQ("HelloWorld", console());
  EXPECT_EQ(10, state().text_cursor.column);
}

TEST_F(ScreenScript, TextAccountsForOneWrap) {
  // 78 + 4 = 82 passes the 80 columns, which leaves column 2 of the next row.
  ASSERT_EQ(0, run({"text 78,0,\"wrap\""}));
  EXPECT_EQ(2, state().text_cursor.column);
  EXPECT_EQ(1, state().text_cursor.row);
}

TEST_F(ScreenScript, TextCoordinatesOffTheGridKeepTheCursor) {
  ASSERT_EQ(0, run({"text 7,3", "text 100,30", "text -1,-1,\"\""}));
  EXPECT_EQ(7, state().text_cursor.column);
  EXPECT_EQ(3, state().text_cursor.row);
  // The position is held twice, in ScreenState and in the host's text screen, and the two must
  // agree.
  EXPECT_EQ(7, test_host_.host().text_screen().cursor().column);
  EXPECT_EQ(3, test_host_.host().text_screen().cursor().row);
}

TEST_F(ScreenScript, TextWritesExpressionsInSignedDecimal) {
  // The output is "-2" for 3 - 5, then "0" for b$, then the literal "!".
  ASSERT_EQ(0, run({"a=3", "text 0,0,a-5", "text ,,b$", "text ,,\"!\""}));
  EXPECT_EQ("-20!", console());
}

TEST_F(ScreenScript, TextRefreshesTheWorkBufferOnlyWhenItWrites) {
  // Written past the drawing code, so the work buffer can get this byte only through a copy of the
  // screen.
  screen()[0] = 0x81;
  ASSERT_EQ(0, run({"text 5,5"}));
  EXPECT_EQ(0, state().work_buffer.bytes[0]);
  ASSERT_EQ(0, run({"text 5,5,\"x\""}));
  EXPECT_EQ(0x81, state().work_buffer.bytes[0]);
}

TEST(Video, GraphicsModeWhileRunningThenTheSavedModeAndTheTwoLineCursor) {
  testing::TestHost test_host;
  platform::HeadlessHost& host = test_host.host();
  // Returns the mode found on entry, which the caller keeps to hand to restore_video later.
  EXPECT_EQ(platform::text_video_mode, enter_graphics_mode(host));
  EXPECT_EQ(platform::graphics_video_mode, host.get_video_mode());
  hide_cursor(host);
  EXPECT_EQ(0x20, host.text_screen().cursor_shape().start_line);
  restore_video(host, platform::text_video_mode);
  EXPECT_EQ(platform::text_video_mode, host.get_video_mode());
  EXPECT_EQ(6, host.text_screen().cursor_shape().start_line);
  EXPECT_EQ(7, host.text_screen().cursor_shape().end_line);
}

TEST(Video, MachineModesFrom0x70AreKept) {
  testing::TestHost test_host;
  platform::HeadlessHost& host = test_host.host();
  host.set_video_mode(0x70);
  EXPECT_EQ(0x70, enter_graphics_mode(host));
  EXPECT_EQ(0x70, host.get_video_mode());
  // An unusual shape first, so that the check below shows restore_video setting the cursor even
  // when the mode was never changed.
  host.set_cursor_shape(1, 2);
  restore_video(host, 0x70);
  EXPECT_EQ(0x70, host.get_video_mode());
  EXPECT_EQ(6, host.text_screen().cursor_shape().start_line);
}

TEST(Video, SettingAModeKeepsTheScreenAndHomesTheCursor) {
  testing::TestHost test_host;
  platform::HeadlessHost& host = test_host.host();
  host.screen_memory()[100] = 0x5A;
  host.set_cursor_position(10, 10);
  host.set_video_mode(platform::graphics_video_mode);
  // A mode change does not clear the memory, so code that needs an empty screen has to clear it
  // itself.
  EXPECT_EQ(0x5A, host.screen_memory()[100]);
  EXPECT_EQ(0, host.text_screen().cursor().column);
  EXPECT_EQ(0, host.text_screen().cursor().row);
}

}  // namespace
}  // namespace kemu::screen
