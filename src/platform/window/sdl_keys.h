// The host keyboard in the palmtop's terms: SDL key presses and typed text become BIOS key
// words (character code low, PC scan code high), with the shifted, control and alt forms of
// the PC keyboard. A few keys belong to the window itself (fullscreen, screenshot).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kemu::platform {

enum class KeyAction { type_key, ctrl_break, toggle_fullscreen, save_screenshot };

struct TranslatedKey {
  KeyAction action = KeyAction::type_key;
  std::uint16_t key_word = 0;  // for type_key
};

// A key press that types no text (or whose text the palmtop reads differently: Ctrl and
// Alt combinations); nothing for a key whose character arrives as text input, and for keys
// the palmtop does not have.
std::optional<TranslatedKey> translate_key_press(SDL_Keycode key, std::uint16_t modifiers);

// Shift, Ctrl, Alt, the logo keys and the lock keys: keys that type nothing by themselves.
bool is_modifier_key(SDL_Keycode key);

// The key words of typed text: printable ASCII characters as the US keyboard types them;
// other characters have no key on the palmtop and are dropped.
std::vector<std::uint16_t> translate_text(std::string_view utf8_text);

}  // namespace kemu::platform
