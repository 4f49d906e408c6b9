// The variable store: bounds, resizing and the quirks of reading past either end.
#include <gtest/gtest.h>

#include "vars/variable_store.h"

namespace kemu::vars {
namespace {

// Drives one VariableStore through its index limits, its resizing and its cutting of values, each
// test starting from a store with the 26 letters and no extras. Numbers and strings share the same
// index range but differ in two ways: a resize keeps the numbers and empties the strings, and a
// read outside gives 0 for a number but the last slot for a string.
class Store : public ::testing::Test {
 protected:
  Store() { EXPECT_EQ(0, store.set_extra_count(0)); }
  VariableStore store;
};

TEST_F(Store, FreshScriptHasEmptyLetterVariablesOnly) {
  for (std::int16_t i = 0; i < letter_variable_count; ++i) {
    EXPECT_EQ(0, store.get_numeric(i));
    EXPECT_EQ("", store.string_slot(i));
  }
  EXPECT_FALSE(store.set_numeric(26, 1));
  EXPECT_EQ(0, store.get_numeric(26));
  EXPECT_FALSE(store.set_numeric(-1, 1));
  EXPECT_FALSE(store.set_string(26, "x"));
}

TEST_F(Store, ValuesAreCutToSixteenBits) {
  ASSERT_TRUE(store.set_numeric(0, 40000));
  // 40000 - 65536 = -25536, and below 65541 - 65536 = 5.
  EXPECT_EQ(-25536, store.get_numeric(0));
  ASSERT_TRUE(store.set_numeric(1, 65541));
  EXPECT_EQ(5, store.get_numeric(1));
}

TEST_F(Store, ResizeKeepsNumbersAndEmptiesEveryString) {
  store.set_numeric(0, 5);
  store.set_string(0, "text");
  ASSERT_EQ(0, store.set_extra_count(10));
  EXPECT_EQ(5, store.get_numeric(0));
  EXPECT_EQ("", store.string_slot(0));
  // 26 letters and 10 extras make 35 the last index.
  EXPECT_TRUE(store.set_numeric(35, 9));
  EXPECT_FALSE(store.set_numeric(36, 9));
  // Shrinking drops index 35, so growing again must not bring its old 9 back.
  ASSERT_EQ(0, store.set_extra_count(2));
  ASSERT_EQ(0, store.set_extra_count(10));
  EXPECT_EQ(0, store.get_numeric(35)) << "words a growth adds are zero";
}

TEST_F(Store, CountAboveTheLimitChangesNothing) {
  store.set_numeric(0, 5);
  // 30001 is the first count refused; 30000 is accepted below.
  EXPECT_EQ(-1, store.set_extra_count(30001));
  EXPECT_EQ(static_cast<std::uint16_t>(LibraryError::out_of_range), store.library_error);
  EXPECT_EQ(5, store.get_numeric(0));
  EXPECT_EQ(0, store.extra_count());
  EXPECT_EQ(0, store.set_extra_count(30000));
  EXPECT_TRUE(store.set_numeric(26 + 29999, 1));
}

TEST_F(Store, StringReadsOutsideGiveTheLastSlot) {
  store.set_string(25, "zed");
  EXPECT_EQ("zed", store.string_slot(100));
  EXPECT_EQ("zed", store.string_slot(-1));
  ASSERT_EQ(0, store.set_extra_count(3));
  // The last slot is now 26 + 3 - 1 = 28, and it needs a new text because the resize emptied them
  // all.
  store.set_string(28, "last extra");
  EXPECT_EQ("last extra", store.string_slot(100));
}

TEST_F(Store, StringsHoldAtMostSeventyNineBytes) {
  // A text that is too long is cut and still counts as stored.
  ASSERT_TRUE(store.set_string(0, std::string(100, 'x')));
  EXPECT_EQ(std::string(79, 'x'), store.string_slot(0));
}

TEST_F(Store, NegativeCountReleasesBoth) {
  // A negative count succeeds and takes even the letters away, while a count of 0 keeps them.
  ASSERT_EQ(0, store.set_extra_count(-1));
  EXPECT_EQ(0, store.get_numeric(0));
  EXPECT_FALSE(store.set_numeric(0, 1));
  EXPECT_FALSE(store.set_string(0, "x"));
}

// Codes 1 to 5 have their own texts; 0 and 6, just outside, share the fallback.
TEST(LibraryErrorText, CoversEveryCode) {
  EXPECT_EQ("Undefined error.", library_error_text(std::uint16_t{0}));
  EXPECT_EQ("It is not a KEMU's variable file.", library_error_text(std::uint16_t{1}));
  EXPECT_EQ("Cannot open a variable file.", library_error_text(std::uint16_t{2}));
  EXPECT_EQ("Out of range.", library_error_text(std::uint16_t{3}));
  EXPECT_EQ("Not enough memory.", library_error_text(std::uint16_t{4}));
  EXPECT_EQ("Cannot write a variable file.", library_error_text(std::uint16_t{5}));
  EXPECT_EQ("Undefined error.", library_error_text(std::uint16_t{6}));
}

}  // namespace
}  // namespace kemu::vars
