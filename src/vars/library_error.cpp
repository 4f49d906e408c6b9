// The support library's error messages.
#include "vars/library_error.h"

namespace kemu::vars {

// Maps an error number to fixed text: LibraryError has a 16-bit underlying type, so any code can
// be cast to it, and 0 or an unlisted number such as 9 falls to the default message.
std::string_view library_error_text(std::uint16_t code) {
  switch (static_cast<LibraryError>(code)) {
    case LibraryError::not_a_variable_file:
      return "It is not a KEMU's variable file.";
    case LibraryError::cannot_open_variable_file:
      return "Cannot open a variable file.";
    case LibraryError::cannot_write_variable_file:
      return "Cannot write a variable file.";
    case LibraryError::out_of_range:
      return "Out of range.";
    case LibraryError::not_enough_memory:
      return "Not enough memory.";
    default:
      return "Undefined error.";
  }
}

}  // namespace kemu::vars
