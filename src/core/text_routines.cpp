// The argument text routines shared by the compile routines.
#include "core/text_routines.h"

#include <algorithm>

#include "platform/console/sjis.h"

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

namespace {

// Folds capitals byte by byte, leaving the byte after a lead byte: that is the second byte
// of a double-byte character, which may look like a capital.
class CapitalFolder {
 public:
  char fold(char c) {
    const bool second_byte = after_lead_;
    after_lead_ = !second_byte && platform::is_sjis_lead_byte(static_cast<unsigned char>(c));
    return second_byte ? c : small_letter(c);
  }

 private:
  bool after_lead_ = false;
};

}  // namespace

void lowercase_text(std::string& text) {
  CapitalFolder folder;
  for (char& c : text)
    c = folder.fold(c);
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
  CapitalFolder folder;
  for (char c : text) {
    const char folded = folder.fold(c);
    if (inside_quotes) {
      result += c;
      if (c == '"') inside_quotes = false;
    } else if (c == ';' || c == '\'') {
      break;
    } else if (!is_white_space(c)) {
      if (c == '"') inside_quotes = true;
      result += folded;
    }
  }
  text = std::move(result);
}

}  // namespace kemu::core
