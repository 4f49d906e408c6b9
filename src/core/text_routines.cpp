// The argument text routines shared by the compile routines.
#include "core/text_routines.h"

#include <algorithm>

namespace kemu::core {

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_capital(char c) {
  return c >= 'A' && c <= 'Z';
}

bool is_letter(char c) {
  return is_capital(c) || (c >= 'a' && c <= 'z');
}

char small_letter(char c) {
  return is_capital(c) ? static_cast<char>(c + 0x20) : c;
}

void lowercase_text(std::string& text) {
  std::transform(text.begin(), text.end(), text.begin(), small_letter);
}

void remove_blanks(std::string& text) {
  std::erase_if(text, is_white_space);
}

std::size_t skip_blanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_white_space(text[i]))
    ++i;
  return i;
}

void normalize_argument_text(std::string& text) {
  std::string result;
  bool inside_quotes = false;
  for (char c : text) {
    if (inside_quotes) {
      result += c;
      if (c == '"') inside_quotes = false;
    } else if (c == ';' || c == '\'') {
      break;
    } else if (!is_white_space(c)) {
      if (c == '"') inside_quotes = true;
      result += small_letter(c);
    }
  }
  text = std::move(result);
}

}  // namespace kemu::core
