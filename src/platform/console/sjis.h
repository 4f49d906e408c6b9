// Shift-JIS (code page 932) helpers: lead-byte test, whole-string conversion to and from
// UTF-8, and a streaming converter for console bytes that may split a character.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kemu::platform {

// True when every byte is below 0x80: ASCII, which both encodings keep as it is.
bool is_plain_ascii(std::string_view text);

// True for a byte that starts a double-byte character (0x81-0x9F, 0xE0-0xFC).
bool is_sjis_lead_byte(unsigned char byte);

// The length in bytes (1 or 2) of the character starting at `pos` of `text`: 2 when a lead
// byte has a following byte, else 1. `pos` must be less than text.size().
std::size_t sjis_char_length(std::string_view text, std::size_t pos);

// `text` with the ASCII letters of its single-byte characters in capitals; the bytes of
// double-byte characters (whose trail byte may look like a letter) are left unchanged.
std::string sjis_ascii_upper(std::string_view text);

// The UTF-8 form of Shift-JIS `text`, or nullopt when any byte sequence does not convert.
std::optional<std::string> sjis_to_utf8(std::string_view text);

// The Shift-JIS form of UTF-8 `text`, or nullopt when it is not valid UTF-8 or holds a
// character code page 932 cannot represent.
std::optional<std::string> utf8_to_sjis(std::string_view text);

// Converts console output from Shift-JIS to UTF-8 as it arrives, in pieces of any size.
class SjisToUtf8Stream {
 public:
  // The UTF-8 for `bytes`, always valid. A lead byte at the end is held back until its trail
  // byte comes in a later call. A byte that is no character (a lone lead byte, 0x80, 0xA0,
  // 0xFD-0xFF) becomes U+FFFD, and so does, once, a lead byte and a trail byte that together
  // name no character; ASCII (control bytes such as \r and \n included) passes unchanged.
  std::string feed(std::string_view bytes);

  // U+FFFD for a held-back lead byte, if any; the stream is then empty.
  std::string flush();

  // True while a lead byte waits for its trail byte.
  bool holds_lead_byte() const { return pending_lead_.has_value(); }

 private:
  std::optional<char> pending_lead_;
};

}  // namespace kemu::platform
