// The support library's error code and its messages, shared by the variable store and the
// variable-file library.
#pragma once

#include <cstdint>
#include <string_view>

namespace kemu::vars {

enum class LibraryError : std::uint16_t {
  undefined = 0,
  not_a_variable_file = 1,
  cannot_open_variable_file = 2,
  out_of_range = 3,
  not_enough_memory = 4,
  // A variable file whose new content could not be written completely; the old one stays.
  cannot_write_variable_file = 5,
};

// The message of a code; "Undefined error." for every code outside 1..5.
std::string_view library_error_text(std::uint16_t code);
inline std::string_view library_error_text(LibraryError code) {
  return library_error_text(static_cast<std::uint16_t>(code));
}

}  // namespace kemu::vars
