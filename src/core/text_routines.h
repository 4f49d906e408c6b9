// The argument text routines every compile routine shares: they decide how blanks, letter
// case, comments and quoted parts of a line are treated. They work byte by byte; only the
// folding of capitals knows double-byte characters, so that it leaves their second bytes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kemu::core {

// Space, tab, newline, vertical tab, form feed and carriage return.
bool is_white_space(char c);
// "A".."Z" only.
bool is_capital(char c);
bool is_letter(char c);
// The small letter of a capital; any other byte unchanged.
char small_letter(char c);

// Every capital becomes its small letter, except the second byte of a double-byte
// character (a Shift-JIS name stays the name it is).
void lowercase_text(std::string& text);
// Every white-space byte is deleted.
void remove_blanks(std::string& text);
// The position of the first byte that is not white space (text.size() when there is none).
std::size_t skip_blanks(std::string_view text);
// One pass that keeps quoted parts as they are and, outside them, drops white space,
// lowercases capitals (not second bytes of double-byte characters) and cuts the text at a comment
// mark (";" or "'").
void normalize_argument_text(std::string& text);

// Cuts the text at commas outside double quotes into at most `Count` fields; the text
// after the comma that completes the last field belongs to no field. Empty fields are
// absent.
template <std::size_t Count>
using ArgumentFields = std::array<std::optional<std::string>, Count>;

template <std::size_t Count>
ArgumentFields<Count> split_arguments(std::string_view text) {
  ArgumentFields<Count> fields;
  std::size_t count = 0;
  std::size_t field_start = 0;
  bool inside_quotes = false;
  auto close_field = [&](std::size_t end) {
    if (end > field_start) fields[count] = std::string(text.substr(field_start, end - field_start));
    ++count;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') inside_quotes = !inside_quotes;
    if (inside_quotes || text[i] != ',') continue;
    close_field(i);
    if (count == Count) return fields;
    field_start = i + 1;
  }
  close_field(text.size());
  return fields;
}

}  // namespace kemu::core
