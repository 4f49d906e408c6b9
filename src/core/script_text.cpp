// Script text: UTF-8 conversion and the looks-like-UTF-8 test.
#include "core/script_text.h"

#include <cstdio>

#include "platform/console/sjis.h"

namespace kemu::core {

namespace {

// UTF-8 scripts are turned into Shift-JIS one line at a time, stopping at the first line that has
// no such form and giving the reason. The same strict character decoder serves both that
// explanation and the guess whether a text is UTF-8. A separate splitter hands text out in pieces
// of bounded length, with the caller holding the position between calls.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The length of the UTF-8 sequence a lead byte starts; 0 for a byte that starts none.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool is_continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The well-formed UTF-8 character at `at` (overlong and surrogate forms are not), or an
// empty view.
std::string_view utf8_character(std::string_view text, std::size_t at) {
  const std::size_t length = sequence_length(static_cast<unsigned char>(text[at]));
  if (length == 0 || at + length > text.size()) return {};
  for (std::size_t i = 1; i < length; ++i)
    if (!is_continuation(text[at + i])) return {};
  const auto lead = static_cast<unsigned char>(text[at]);
  // At the end of the text the lead stands in for the missing second byte. The tests below concern
  // only longer sequences, whose second byte is known to exist.
  const auto second = static_cast<unsigned char>(text[at + 1 < text.size() ? at + 1 : at]);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
    return {};
  return text.substr(at, length);
}

std::string code_point_name(std::string_view character) {
  const std::size_t length = character.size();
  // The mask keeps the lead's payload bits, and each further byte adds six: E3 81 82 gives 3, then
  // 0xC1, then 0x3042.
  char32_t point =
      static_cast<unsigned char>(character[0]) & (length == 1 ? 0x7F : 0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i)
    point = point << 6 | (static_cast<unsigned char>(character[i]) & 0x3F);
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(point));
  return name;
}

// Why a UTF-8 line has no Shift-JIS form: its first character that is not UTF-8 or that
// code page 932 lacks.
std::string unconvertible_reason(std::string_view line) {
  for (std::size_t at = 0; at < line.size();) {
    const std::string_view character = utf8_character(line, at);
    if (character.empty()) return "the line is not valid UTF-8";
    if (!platform::utf8_to_sjis(character)) {
      std::string reason = "'";
      reason.append(character).append("' (").append(code_point_name(character));
      return reason.append(") has no code page 932 form");
    }
    at += character.size();
  }
  // Reached when every character converts alone though the line as a whole did not.
  return "the line does not convert to code page 932";
}

ScriptText converted_from_utf8(std::string_view text) {
  if (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
  ScriptText script;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(at, next - at);
    const std::optional<std::string> converted = platform::utf8_to_sjis(line);
    if (!converted) {
      // The text keeps the lines converted before this one. The line feed is cut off before the
      // reason is sought.
      script.unconverted_line = unconvertible_reason(line.substr(0, line.find('\n')));
      return script;
    }
    script.text += *converted;
    at = next;
  }
  return script;
}

}  // namespace

ScriptText script_text(std::string dos_text, platform::ScriptEncoding encoding) {
  if (encoding == platform::ScriptEncoding::utf8) return converted_from_utf8(dos_text);
  return {std::move(dos_text), std::nullopt};
}

bool looks_like_utf8(std::string_view text) {
  if (text.starts_with(byte_order_mark)) return true;
  bool beyond_ascii = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::string_view character = utf8_character(text, at);
    if (character.empty()) return false;
    beyond_ascii = beyond_ascii || character.size() > 1;
    at += character.size();
  }
  // Plain ASCII gives false, since it reads the same either way.
  return beyond_ascii;
}

bool next_piece(std::string_view text, std::size_t& at, std::string& piece, std::size_t max_chars) {
  if (at >= text.size()) return false;
  const std::size_t end = text.find('\n', at);
  const std::size_t line_end = end == std::string_view::npos ? text.size() : end + 1;
  // A line over the limit continues in the next piece: "abcdef\n" with a limit of 4 gives "abcd",
  // then "ef\n". The limit must be at least 1, or `at` never advances.
  const std::size_t length = std::min(line_end - at, max_chars);
  piece.assign(text.substr(at, length));
  at += length;
  return true;
}

}  // namespace kemu::core
