// Tables of the PC keyboard's key words for the keys that type no text.
#include "platform/window/sdl_keys.h"

#include <algorithm>
#include <array>

#include "platform/keys/key_names.h"

namespace kemu::platform {

namespace {

// Decides what a key press means in a fixed order: the window's commands and Ctrl-Break first,
// then the table of special keys, then Ctrl or Alt with a character. The first match wins. An
// empty result from translate_key_press leaves the key to its text, which translate_text turns
// into key words. Both character paths take their words from key_word_for_char.
constexpr int scan_code_shift = 8;

std::uint16_t scan_only(std::uint8_t scan_code) {
  return static_cast<std::uint16_t>(scan_code << scan_code_shift);
}

// A key without text and its words: plain, with Shift, with Ctrl, with Alt (0: none).
struct SpecialKey {
  SDL_Keycode key;
  std::uint16_t plain, shifted, control, alt;
};

// The array's size must grow with a new row. Space has words only for Ctrl and Alt, since plain
// and shifted it arrives as text.
constexpr std::array<SpecialKey, 26> special_keys{
    {
     {SDLK_RETURN, 0x1C0D, 0x1C0D, 0x1C0A, 0}, {SDLK_KP_ENTER, 0xE00D, 0xE00D, 0xE00A, 0},
     {SDLK_ESCAPE, 0x011B, 0x011B, 0x011B, 0}, {SDLK_BACKSPACE, 0x0E08, 0x0E08, 0x0E7F, 0},
     {SDLK_TAB, 0x0F09, 0x0F00, 0, 0}, {SDLK_UP, 0x4800, 0x4800, 0, 0},
     {SDLK_DOWN, 0x5000, 0x5000, 0, 0}, {SDLK_LEFT, 0x4B00, 0x4B00, 0x7300, 0},
     {SDLK_RIGHT, 0x4D00, 0x4D00, 0x7400, 0}, {SDLK_HOME, 0x4700, 0x4700, 0x7700, 0},
     {SDLK_END, 0x4F00, 0x4F00, 0x7500, 0}, {SDLK_PAGEUP, 0x4900, 0x4900, 0x8400, 0},
     {SDLK_PAGEDOWN, 0x5100, 0x5100, 0x7600, 0}, {SDLK_INSERT, 0x5200, 0x5200, 0, 0},
     {SDLK_DELETE, 0x5300, 0x5300, 0, 0}, {SDLK_F1, 0x3B00, 0x5400, 0x5E00, 0x6800},
     {SDLK_F2, 0x3C00, 0x5500, 0x5F00, 0x6900}, {SDLK_F3, 0x3D00, 0x5600, 0x6000, 0x6A00},
     {SDLK_F4, 0x3E00, 0x5700, 0x6100, 0x6B00}, {SDLK_F5, 0x3F00, 0x5800, 0x6200, 0x6C00},
     {SDLK_F6, 0x4000, 0x5900, 0x6300, 0x6D00}, {SDLK_F7, 0x4100, 0x5A00, 0x6400, 0x6E00},
     {SDLK_F8, 0x4200, 0x5B00, 0x6500, 0x6F00}, {SDLK_F9, 0x4300, 0x5C00, 0x6600, 0x7000},
     {SDLK_F10, 0x4400, 0x5D00, 0x6700, 0x7100}, {SDLK_SPACE, 0, 0, 0x3920, 0x3920},
     }
};

// Turns the table's 0 into "no key press", so that a 0 is never typed as a key word.
std::optional<TranslatedKey> typed(std::uint16_t key_word) {
  if (key_word == 0) return std::nullopt;
  return TranslatedKey{KeyAction::type_key, key_word};
}

std::optional<TranslatedKey> special_key(SDL_Keycode key, std::uint16_t modifiers) {
  for (const SpecialKey& special : special_keys) {
    if (special.key != key) continue;
    // With several modifiers held Alt wins over Ctrl, and Ctrl over Shift: Ctrl+Shift+F1 types
    // 0x5E00, the Ctrl form.
    if (modifiers & KMOD_ALT) return typed(special.alt);
    if (modifiers & KMOD_CTRL) return typed(special.control);
    if (modifiers & KMOD_SHIFT) return typed(special.shifted);
    return typed(special.plain);
  }
  return std::nullopt;
}

// Ctrl with a letter types its place in the alphabet; Alt with a letter or digit types
// only the key's scan code. Neither arrives as text.
std::optional<TranslatedKey> combined_character(SDL_Keycode key, std::uint16_t modifiers) {
  if (key < 0x20 || key > 0x7E) return std::nullopt;
  const std::optional<std::uint16_t> word = key_word_for_char(static_cast<unsigned char>(key));
  if (!word) return std::nullopt;
  // Keeps the key and drops its character. For 'c' with the word 0x2E63 this is 0x2E: Alt+C types
  // 0x2E00, and Ctrl+C 0x2E03, as c is the third letter.
  const auto scan_code = static_cast<std::uint8_t>(*word >> scan_code_shift);
  if (modifiers & KMOD_ALT) return typed(scan_only(scan_code));
  if (key >= 'a' && key <= 'z')
    return typed(static_cast<std::uint16_t>(scan_only(scan_code) | (key - 'a' + 1)));
  return std::nullopt;
}

}  // namespace

std::optional<TranslatedKey> translate_key_press(SDL_Keycode key, std::uint16_t modifiers) {
  const bool control = modifiers & KMOD_CTRL;
  const bool alt = modifiers & KMOD_ALT;
  // Ctrl+F11: a Ctrl-Break on keyboards without a Pause key; the palmtop has no F11.
  if (key == SDLK_F11 && control) return TranslatedKey{KeyAction::ctrl_break};
  // F11 gets here only without Ctrl, so the Ctrl+F11 test must stay above. Alt+Enter is taken
  // before the table is asked.
  if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)))
    return TranslatedKey{KeyAction::toggle_fullscreen};
  if (key == SDLK_F12) return TranslatedKey{KeyAction::save_screenshot};
  if (key == SDLK_PAUSE && control) return TranslatedKey{KeyAction::ctrl_break};
  if (std::optional<TranslatedKey> special = special_key(key, modifiers)) return special;
  // Reached also when the table holds 0 for the combination. Without Ctrl or Alt the result stays
  // empty, or a character would be typed both as a press and as text.
  if (control || alt) return combined_character(key, modifiers);
  return std::nullopt;
}

bool is_modifier_key(SDL_Keycode key) {
  constexpr SDL_Keycode modifiers[] = {
      SDLK_LSHIFT, SDLK_RSHIFT, SDLK_LCTRL, SDLK_RCTRL,    SDLK_LALT,         SDLK_RALT,
      SDLK_LGUI,   SDLK_RGUI,   SDLK_MODE,  SDLK_CAPSLOCK, SDLK_NUMLOCKCLEAR, SDLK_SCROLLLOCK};
  return std::find(std::begin(modifiers), std::end(modifiers), key) != std::end(modifiers);
}

std::vector<std::uint16_t> translate_text(std::string_view utf8_text) {
  std::vector<std::uint16_t> words;
  for (const char c : utf8_text) {
    // Goes byte by byte; the cast keeps bytes from 0x80 up from turning negative. Bytes without a
    // key word are left out, so the result can be shorter than the text, or empty.
    if (const std::optional<std::uint16_t> word = key_word_for_char(static_cast<unsigned char>(c)))
      words.push_back(*word);
  }
  return words;
}

}  // namespace kemu::platform
