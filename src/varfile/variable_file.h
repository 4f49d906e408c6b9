// The variable-file library: a file of saved numeric variables is the magic "KM" followed
// by one little-endian 16-bit word per variable, nothing else. Failures set the store's
// library_error and print nothing.
#pragma once

#include <cstdint>
#include <string_view>

namespace kemu::platform {
class Host;
}
namespace kemu::vars {
class VariableStore;
}

namespace kemu::varfile {

inline constexpr std::string_view variable_file_magic = "KM";

// 0 when the file cannot be opened for reading, 1 when it is a variable file, -1 when it is
// shorter than the magic or does not begin with it.
std::int16_t check_variable_file(platform::Host& host, std::string_view name);

// Saves variables first..last (both included; none when first > last; 0 for a variable
// outside the block). A file that is not a variable file is never overwritten (code 1);
// a file that cannot be created gives code 2; a write that fails part way gives code 5 and
// leaves the old file as it was. 0, or -1 with library_error set.
std::int16_t write_variable_file(platform::Host& host, vars::VariableStore& variables,
                                 std::string_view name, std::int16_t first, std::int16_t last);

// Restores variables first..last from the words of the file in order, stopping at its end;
// a variable outside the block consumes its word and stores nothing. An absent or
// unopenable file gives code 2, a file that is not a variable file code 1. 0, or -1 with
// library_error set.
std::int16_t read_variable_file(platform::Host& host, vars::VariableStore& variables,
                                std::string_view name, std::int16_t first, std::int16_t last);

}  // namespace kemu::varfile
