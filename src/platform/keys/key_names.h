// The standard PC key words (character code low byte, scan code high byte) of a US keyboard,
// looked up by the character a key types or by the key's name.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kemu::platform {

// The key word typing printable ASCII `c` (0x20..0x7E) on a US keyboard: `c` as the character
// code and the scan code of the key that types it (with Shift where needed), e.g. 'a' 0x1E61,
// 'A' 0x1E41, '!' 0x0221. Nothing for any other byte.
std::optional<std::uint16_t> key_word_for_char(unsigned char c);

// The key word of a named key: enter, esc, tab, backspace, space, up, down, left, right,
// home, end, pgup, pgdn, ins, del, f1..f12, ctrl-a..ctrl-z (character code 1..26 with the
// letter's scan code). Names compare without regard to case. A name of one printable
// character is that character, exactly as key_word_for_char gives it (case matters there).
// Nothing for an unknown name.
std::optional<std::uint16_t> key_word_for_name(std::string_view name);

// Whether two key names are the same name: ASCII letters compare without regard to case.
bool key_names_equal(std::string_view a, std::string_view b);

}  // namespace kemu::platform
