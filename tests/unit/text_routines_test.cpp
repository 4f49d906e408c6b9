// The argument text routines on the cases that decide how lines are read.
#include <gtest/gtest.h>

#include "core/text_routines.h"

namespace kemu::core {
namespace {

struct NormalizeCase {
  std::string text;
  std::string expected;
};

class NormalizeArgumentText : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeArgumentText, KeepsQuotesDropsBlanksFoldsCaseCutsComments) {
  std::string text = GetParam().text;
  normalize_argument_text(text);
  EXPECT_EQ(GetParam().expected, text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeArgumentText,
    ::testing::Values(NormalizeCase{"A < 10 then Loop ; jump", "a<10thenloop"},
                      NormalizeCase{"a$ = \"Hello; World\" ' note", "a$=\"Hello; World\""},
                      NormalizeCase{"x = \"open Quote ; Kept", "x=\"open Quote ; Kept"},
                      NormalizeCase{"\t B\v\f\r\n", "b"}, NormalizeCase{"'all comment", ""},
                      // The second byte of a double-byte character is never folded: the
                      // katakana SU of TESUTO is 83h 58h, whose 58h is a capital X.
                      NormalizeCase{"\x83\x65\x83\x58\x83\x67.PCX", "\x83\x65\x83\x58\x83\x67.pcx"},
                      NormalizeCase{"\x83\x58"
                                    "A \x81\x81"
                                    "B",
                                    "\x83\x58"
                                    "a\x81\x81"
                                    "b"}));

TEST(SplitArguments, EmptyFieldsAreAbsent) {
  const auto fields = split_arguments<4>("10,20,,40");
  EXPECT_EQ("10", fields[0]);
  EXPECT_EQ("20", fields[1]);
  EXPECT_FALSE(fields[2]);
  EXPECT_EQ("40", fields[3]);
}

TEST(SplitArguments, TextAfterTheLastFieldIsDropped) {
  const auto fields = split_arguments<3>("1,2,3,4");
  EXPECT_EQ("1", fields[0]);
  EXPECT_EQ("2", fields[1]);
  EXPECT_EQ("3", fields[2]);
}

TEST(SplitArguments, CommaInQuotesDoesNotSplit) {
  const auto fields = split_arguments<2>("\"a,b\",c");
  EXPECT_EQ("\"a,b\"", fields[0]);
  EXPECT_EQ("c", fields[1]);
}

TEST(SplitArguments, EmptyTextHasNoField) {
  EXPECT_FALSE(split_arguments<2>("")[0]);
}

TEST(TextRoutines, RemoveBlanksTakesEveryWhiteSpaceByte) {
  std::string text = " a\tb\nc\rd\ve\ff ";
  remove_blanks(text);
  EXPECT_EQ("abcdef", text);
}

struct LowercaseCase {
  std::string text;
  std::string expected;
};

class LowercaseText : public ::testing::TestWithParam<LowercaseCase> {};

TEST_P(LowercaseText, FoldsCapitalsButNotSecondBytes) {
  std::string text = GetParam().text;
  lowercase_text(text);
  EXPECT_EQ(GetParam().expected, text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LowercaseText,
    ::testing::Values(LowercaseCase{"ABC xyz \x82\x60 [@]", "abc xyz \x82\x60 [@]"},
                      // A lead byte's second byte stays, the byte after the pair folds.
                      LowercaseCase{"\x83\x58X", "\x83\x58x"},
                      // A second byte in the lead range does not start a character.
                      LowercaseCase{"\x81\x81"
                                    "A",
                                    "\x81\x81"
                                    "a"},
                      // Half-width katakana are single bytes: what follows them folds.
                      LowercaseCase{"\xB1"
                                    "A\xE0Z",
                                    "\xB1"
                                    "a\xE0Z"},
                      // A lead byte at the end has no second byte.
                      LowercaseCase{"A\x83", "a\x83"}));

TEST(TextRoutines, SkipBlanks) {
  EXPECT_EQ(3u, skip_blanks(" \t\nx"));
  EXPECT_EQ(2u, skip_blanks("  "));
}

}  // namespace
}  // namespace kemu::core
