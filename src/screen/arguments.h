// Field sizes of the screen statements' argument texts: a text that does not fit its field
// is refused when the line is compiled, never cut or read past.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kemu::screen {

// An expression text of a coordinate: at most 15 characters.
constexpr std::size_t coordinate_text_limit = 15;
// The characters text writes: at most 79.
constexpr std::size_t text_content_limit = 79;

// A coordinate field that is present, not empty and fits.
inline bool is_coordinate_text(const std::optional<std::string>& field) {
  return field && !field->empty() && field->size() <= coordinate_text_limit;
}

}  // namespace kemu::screen
