// Tests of the Shift-JIS helpers: lead bytes, conversions both ways and the console stream.
#include "platform/console/sjis.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kemu::platform {
namespace {

TEST(SjisLeadByte, CoversBothLeadRangesAndNothingElse) {
  struct Case {
    unsigned char byte;
    bool lead;
  };
  const Case cases[] = {
      {0x41, false},
      {0x5C, false},
      {0x7F, false},
      {0x80, false},
      {0x81, true },
      {0x9F, true },
      {0xA0, false},
      {0xB1, false},
      {0xDF, false},
      {0xE0, true },
      {0xFC, true },
      {0xFD, false},
      {0xFF, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_sjis_lead_byte(c.byte), c.lead) << "byte " << int(c.byte);
  }
}

TEST(SjisAsciiUpper, LeavesTrailBytesThatLookLikeLettersAlone) {
  // 0x83 0x61 is the double-byte character ヂ; its trail byte is the code of 'a'.
  EXPECT_EQ(sjis_ascii_upper("ab\x83\x61z.txt"), "AB\x83\x61Z.TXT");
  EXPECT_EQ(sjis_ascii_upper("\xb1x"), "\xb1X");  // half-width katakana is one byte
}

struct ConversionCase {
  const char* sjis;
  const char* utf8;
};

class SjisConversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(SjisConversion, ConvertsBothWays) {
  EXPECT_EQ(sjis_to_utf8(GetParam().sjis), GetParam().utf8);
  EXPECT_EQ(utf8_to_sjis(GetParam().utf8), GetParam().sjis);
}

INSTANTIATE_TEST_SUITE_P(
    SjisTexts, SjisConversion,
    testing::Values(ConversionCase{"", ""}, ConversionCase{"IF \\~\r\n", "IF \\~\r\n"},
                    ConversionCase{"IF\x95\xb6\x82\xcc", "IF文の"},
                    ConversionCase{"\x83\x5c", "ソ"},    // trail byte is the code of '\'
                    ConversionCase{"\x83\x7c", "ポ"},    // trail byte is the code of '|'
                    ConversionCase{"\xb1\xdd", "ｱﾝ"}));  // half-width katakana

TEST(SjisConversionFailure, GivesNothingForWhatDoesNotConvert) {
  const char* const bad_sjis[] = {"\x81", "A\x81", "\x80", "\xa0", "\xfd", "\x81\x7f"};
  for (const char* text : bad_sjis)
    EXPECT_EQ(sjis_to_utf8(text), std::nullopt) << text;
  const char* const bad_utf8[] = {"\xff", "\xe6\x96", "\xf0\x9f\x98\x80" /* emoji */};
  for (const char* text : bad_utf8)
    EXPECT_EQ(utf8_to_sjis(text), std::nullopt) << text;
}

// One piece fed to the stream and what that call must give back.
struct Feed {
  std::string bytes;
  std::string output;
};

struct StreamCase {
  const char* name;
  std::vector<Feed> feeds;
  std::string flushed;  // what flush gives after the last feed
};

class SjisStream : public testing::TestWithParam<StreamCase> {};

TEST_P(SjisStream, ConvertsAsBytesArrive) {
  SjisToUtf8Stream stream;
  for (const Feed& feed : GetParam().feeds) {
    EXPECT_EQ(stream.feed(feed.bytes), feed.output) << "feeding " << feed.bytes;
  }
  EXPECT_EQ(stream.flush(), GetParam().flushed);
  EXPECT_EQ(stream.flush(), "");
}

INSTANTIATE_TEST_SUITE_P(
    SjisPieces, SjisStream,
    testing::Values(
        StreamCase{
            "WholeMessage", {{"IF\x95\xb6\x82\xcc\r\n", "IF文の\r\n"}},
             ""
},
        StreamCase{
            "CharacterSplitOverFeeds", {{"IF\x95", "IF"}, {"\xb6\x82", "文"}, {"\xcc", "の"}}, ""},
        StreamCase{
            "OneByteAtATime", {{"\x83", ""}, {"\x5c", "ソ"}, {"\r", "\r"}, {"\n", "\n"}}, ""},
        StreamCase{"HalfWidthKatakana", {{"\xb1", "ｱ"}}, ""},
        // A lead byte that does not pair goes through alone; the next byte is read afresh.
        // Bytes that are no character become U+FFFD: a lone lead byte, 0x80, 0xA0, 0xFD-0xFF
        // one each, a lead and trail byte that name no character one for both.
        StreamCase{"LeadBeforeNewline", {{"\x81\n", "\uFFFD\n"}}, ""},
        StreamCase{"LeadBeforeANonTrailByte", {{"\x81\x7f", "\uFFFD\x7f"}}, ""},
        StreamCase{"PairThatIsNoCharacter", {{"\x85\x95", "\uFFFD"}, {"\xb6", "ｶ"}}, ""},
        StreamCase{"PairThatIsNoCharacterAcrossFeeds",
                   {{"\x85", ""},
                    {"\x40"
                     "A",
                     "\uFFFD"
                     "A"}},
                   ""},
        StreamCase{
            "UnconvertibleSingleBytes", {{"\x80\xa0\xfd\xff", "\uFFFD\uFFFD\uFFFD\uFFFD"}}, ""},
        StreamCase{"LeadHeldAtTheEnd", {{"A\x82", "A"}}, "\uFFFD"}),
    [](const testing::TestParamInfo<StreamCase>& case_info) { return case_info.param.name; });

}  // namespace
}  // namespace kemu::platform
