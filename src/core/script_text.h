// A script's text as the compiler reads it: the DOS text of its file, converted from UTF-8
// to Shift-JIS when --script-encoding=utf8 says so, up to a line that does not convert.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/script_encoding.h"

namespace kemu::core {

struct ScriptText {
  // Shift-JIS lines for the compiler.
  std::string text;
  // Why the line after `text` did not convert; none when the whole file did.
  std::optional<std::string> unconverted_line;
};

// `dos_text` in the encoding given: Shift-JIS as it is; UTF-8 converted line by line, a
// byte-order mark dropped.
ScriptText script_text(std::string dos_text, platform::ScriptEncoding encoding);

// True for text that a modern editor wrote as UTF-8: valid UTF-8 with characters outside
// ASCII, or any text that starts with a UTF-8 byte-order mark.
bool looks_like_utf8(std::string_view text);

// The next piece of `text` from `at`: up to max_chars bytes, ending after a newline, which
// is kept, as the DOS reader gives a line. False when nothing is left.
bool next_piece(std::string_view text, std::size_t& at, std::string& piece, std::size_t max_chars);

}  // namespace kemu::core
