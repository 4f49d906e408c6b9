// Fuzzes the data bank reader's parser with any data, either number base and any size of
// the script's array (the reader's count of numbers, as the service gives it): it must
// neither crash nor store outside the array.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "reader/data_reader.h"
#include "vars/variable_store.h"

namespace {

constexpr std::size_t settings_size = 2;  // the count of numbers, the base
constexpr std::int16_t untouched = 0x5A5A;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < settings_size) return 0;
  const auto max = static_cast<std::int16_t>(data[0] % 64);
  kemu::vars::VariableStore variables;
  if (variables.set_extra_count(max) != 0) return 0;
  const int count = kemu::vars::letter_variable_count + max;
  for (int i = 0; i < count; ++i)
    variables.set_numeric(static_cast<std::int16_t>(i), untouched);
  const std::string_view text(reinterpret_cast<const char*>(data + settings_size),
                              size - settings_size);
  kemu::reader::parse_data(text, data[1] & 1, max, variables, [](std::string_view) {});
  // The numbers go to @(0)..@(max - 1), after the 26 letters, which stay as they were.
  for (int i = 0; i < kemu::vars::letter_variable_count; ++i) {
    if (variables.get_numeric(static_cast<std::int16_t>(i)) != untouched) std::abort();
  }
  return 0;
}
