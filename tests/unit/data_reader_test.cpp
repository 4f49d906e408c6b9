// Tests of the data bank reader's parser: what numbers a data text stores into the array.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/data_reader.h"
#include "vars/variable_store.h"

namespace kemu::reader {
namespace {

// Parses data texts into the array of a variable store and compares the cells and the printed
// messages with a table. The array lies behind the letter variables, so cell k has the index
// letter_variable_count + k. Before parsing, the cells are filled with this marker, so a cell that
// the parser skips can be told from one that it sets to 0.
constexpr std::int16_t unchanged = 1111;

struct ParseCase {
  const char* name;
  std::string data;
  bool hexadecimal;
  std::int16_t size;                // the array's size, and the reader's limit
  std::vector<std::int16_t> array;  // @(0).. after parsing; others stay `unchanged`
  std::string output;
};

class ParseData : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseData, StoresTheNumbers) {
  const ParseCase& c = GetParam();
  vars::VariableStore variables;
  // The cells must exist before the loop below can mark them, and a size of 0 has to be accepted
  // too.
  ASSERT_EQ(variables.set_extra_count(c.size), 0);
  for (std::int16_t k = 0; k < c.size; ++k)
    variables.set_numeric(static_cast<std::int16_t>(vars::letter_variable_count + k), unchanged);
  std::string output;
  parse_data(c.data, c.hexadecimal, c.size, variables,
             [&output](std::string_view bytes) { output += bytes; });
  std::vector<std::int16_t> array;
  for (std::int16_t k = 0; k < c.size; ++k)
    array.push_back(
        variables.get_numeric(static_cast<std::int16_t>(vars::letter_variable_count + k)));
  EXPECT_EQ(array, c.array);
  EXPECT_EQ(output, c.output);
}

constexpr std::int16_t u = unchanged;
// A number ends when it has its full count of digits: five in decimal, so 123456 gives 12345 and
// 6, and four in hexadecimal. In hexadecimal a minus is no sign, so -a gives 10. An out of range
// number, which includes -32768 in decimal, stops the parsing: the 3 behind it is not stored.
INSTANTIATE_TEST_SUITE_P(
    Reader, ParseData,
    ::testing::Values(
        ParseCase{
            "ListWithLineFeed", "1, 2, -3\n", false, 5, {1, 2, -3, u, u},
                ""
},
        ParseCase{"SixthDigit", "123456", false, 3, {12345, 6, u}, ""},
        ParseCase{"Hexadecimal", "7FFF 8000 FFFF", true, 3, {32767, -32768, -1}, ""},
        ParseCase{"FifthHexDigit", "12345;6\n-a", true, 4, {0x1234, 5, 10, u}, ""},
        ParseCase{"OutOfRangeFirst", "40000 1", false, 2, {u, u}, "Out of range. #0:40000\n"},
        ParseCase{
            "MinusLimit", "-32767 -32768 3", false, 3, {-32767, u, u}, "Out of range. #1:-32768\n"},
        ParseCase{"PlusSignKept", "+99999", false, 1, {u}, "Out of range. #0:+99999\n"},
        ParseCase{"Comment", "5 ; 6 7\n8", false, 3, {5, 8, u}, ""},
        ParseCase{"LoneSigns", " - +", false, 3, {0, 0, u}, ""},
        ParseCase{"SignEndsANumber", "4-5+6", false, 3, {4, -5, 6}, ""},
        ParseCase{"MoreThanTheArray", "1 2 3 4 5", false, 3, {1, 2, 3}, ""},
        ParseCase{"NoArray", "1 2", false, 0, {}, ""}, ParseCase{"Empty", "", false, 2, {u, u}, ""},
        ParseCase{"CommentToTheEnd", "1;2", false, 2, {1, u}, ""},
        ParseCase{"LettersSeparate", "1x2", false, 2, {1, 2}, ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace kemu::reader
