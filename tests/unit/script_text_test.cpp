// Script text: the looks-like-UTF-8 test, the conversion from UTF-8 line by line, and the
// pieces the compiler reads.
#include <gtest/gtest.h>

#include "core/script_text.h"

namespace kemu::core {
namespace {

// Passes byte strings to looks_like_utf8, script_text and next_piece and compares exact bytes.
// Detection runs as a table of cases through one parameterized test. The conversion tests look at
// both halves of a result: the converted text and unconverted_line, which stays empty when every
// line converted. Splitting runs as a loop, because next_piece carries its position from one call
// to the next.
struct LooksCase {
  std::string text;
  bool utf8;
};

class LooksLikeUtf8 : public ::testing::TestWithParam<LooksCase> {};

TEST_P(LooksLikeUtf8, OnlyValidUtf8BeyondAsciiOrAByteOrderMark) {
  EXPECT_EQ(GetParam().utf8, looks_like_utf8(GetParam().text));
}

// Plain ASCII expects false, as it gives no sign of either encoding; a byte order mark is enough
// for true even before ASCII text.
INSTANTIATE_TEST_SUITE_P(
    Cases, LooksLikeUtf8,
    ::testing::Values(LooksCase{"print a.pcx\n", false},
                      LooksCase{"text 0,0,\"\xE3\x83\x86\"\n", true},  // テ in UTF-8
                      LooksCase{"\xEF\xBB\xBF"
                                "a=1\n",
                                true},
                      LooksCase{"text 0,0,\"\x83\x65\"\n", false},  // テ in Shift-JIS
                      LooksCase{"\xB1\xB2\n", false},               // half-width katakana
                      LooksCase{"\xC0\xAF\n", false},               // an overlong form
                      LooksCase{"\xED\xA0\x80\n", false},           // a surrogate
                      LooksCase{"\xE3\x83\n", false}));             // cut short

TEST(ScriptText, Utf8IsConvertedAndTheByteOrderMarkDropped) {
  const ScriptText script = script_text(
      "\xEF\xBB\xBF"
      "a$=\"\xE2\x91\xA0\xEF\xBD\x9E\"\nb=1\n",
      platform::ScriptEncoding::utf8);
  EXPECT_EQ("a$=\"\x87\x40\x81\x60\"\nb=1\n", script.text) << "CP932 has ① and ～";
  EXPECT_FALSE(script.unconverted_line);
}

TEST(ScriptText, ConversionStopsAtTheFirstLineWithoutAForm) {
  const ScriptText script =
      script_text("a=1\nb=2 ' \xE2\x82\xAC\nc=3\n", platform::ScriptEncoding::utf8);
  EXPECT_EQ("a=1\n", script.text);
  EXPECT_EQ("'\xE2\x82\xAC' (U+20AC) has no code page 932 form", script.unconverted_line);
  EXPECT_EQ("the line is not valid UTF-8",
            script_text("\x83\x65\n", platform::ScriptEncoding::utf8).unconverted_line);
}

TEST(ScriptText, ShiftJisStaysAsItIs) {
  // The byte order mark would pass looks_like_utf8, yet script_text keeps it here: unsaid is not
  // detected inside the conversion.
  for (const auto encoding :
       {platform::ScriptEncoding::unsaid, platform::ScriptEncoding::shift_jis})
    EXPECT_EQ(
        "\xEF\xBB\xBF"
        "a\n",
        script_text("\xEF\xBB\xBF"
                    "a\n",
                    encoding)
            .text);
}

TEST(ScriptText, PiecesEndAfterANewlineOrAtTheLimit) {
  std::string piece;
  std::size_t at = 0;
  std::vector<std::string> pieces;
  // With a limit of 4, "abcdef\n" gives "abcd" and then "ef\n"; the empty line is a piece of its
  // own.
  while (next_piece("abcdef\n\nxy", at, piece, 4))
    pieces.push_back(piece);
  EXPECT_EQ((std::vector<std::string>{"abcd", "ef\n", "\n", "xy"}), pieces);
}

}  // namespace
}  // namespace kemu::core
