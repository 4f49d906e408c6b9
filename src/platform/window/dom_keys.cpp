// The page's key names as SDL keycodes, through the window's key tables.
#include "platform/window/dom_keys.h"

#include <array>

#include "platform/window/sdl_keys.h"

namespace kemu::platform {

namespace {

// Translates a browser key press in two stages. keycode_for finds the SDL keycode for the page's
// key name, and translate_key_press decides with the held modifiers whether it is a key word, a
// Ctrl-Break or a window command. When it gives no answer, the key's own text goes through
// translate_text.
struct NamedKey {
  std::string_view dom_name;
  SDL_Keycode key;
};

constexpr std::array<NamedKey, 27> named_keys{
    {
     {"Enter", SDLK_RETURN},
     {"Escape", SDLK_ESCAPE},
     {"Backspace", SDLK_BACKSPACE},
     {"Tab", SDLK_TAB},
     {"ArrowUp", SDLK_UP},
     {"ArrowDown", SDLK_DOWN},
     {"ArrowLeft", SDLK_LEFT},
     {"ArrowRight", SDLK_RIGHT},
     {"Home", SDLK_HOME},
     {"End", SDLK_END},
     {"PageUp", SDLK_PAGEUP},
     {"PageDown", SDLK_PAGEDOWN},
     {"Insert", SDLK_INSERT},
     {"Delete", SDLK_DELETE},
     {"F1", SDLK_F1},
     {"F2", SDLK_F2},
     {"F3", SDLK_F3},
     {"F4", SDLK_F4},
     {"F5", SDLK_F5},
     {"F6", SDLK_F6},
     {"F7", SDLK_F7},
     {"F8", SDLK_F8},
     {"F9", SDLK_F9},
     {"F10", SDLK_F10},
     {"F11", SDLK_F11},
     {"Pause", SDLK_PAUSE},
     {"Cancel", SDLK_PAUSE},
     }
};

std::optional<SDL_Keycode> keycode_for(std::string_view dom_key) {
  for (const NamedKey& named : named_keys)
    if (named.dom_name == dom_key) return named.key;
  if (dom_key == " ") return SDLK_SPACE;
  // A printable ASCII character: SDL's keycode is the unshifted character.
  if (dom_key.size() == 1 && dom_key[0] > 0x20 && dom_key[0] < 0x7F) {
    const char c = dom_key[0];
    // SDL names letter keys by their lower case, and the Ctrl combinations are recognised only
    // from 'a' to 'z': "C" with Ctrl and Shift held becomes 'c'.
    return (c >= 'A' && c <= 'Z') ? SDL_Keycode{c - 'A' + 'a'} : SDL_Keycode{c};
  }
  return std::nullopt;
}

}  // namespace

std::vector<PageKey> translate_page_key(std::string_view dom_key, PageModifiers modifiers) {
  const std::optional<SDL_Keycode> key = keycode_for(dom_key);
  // Stops names outside the table, such as "Shift", before translate_text, which would type them
  // letter by letter.
  if (!key) return {};
  std::uint16_t held = 0;
  if (modifiers.shift) held |= KMOD_SHIFT;
  if (modifiers.control) held |= KMOD_CTRL;
  if (modifiers.alt) held |= KMOD_ALT;
  if (const std::optional<TranslatedKey> translated = translate_key_press(*key, held)) {
    if (translated->action == KeyAction::ctrl_break) return {PageKey{.ctrl_break = true}};
    if (translated->action == KeyAction::type_key)
      return {PageKey{.key_word = translated->key_word}};
    // Full screen is the window's own command: plain F11 ends here, though F11 needs its table row
    // for Ctrl+F11.
    return {};
  }
  // A key that types its character arrives as text, as in the window.
  std::vector<PageKey> typed;
  for (const std::uint16_t word : translate_text(dom_key))
    typed.push_back(PageKey{.key_word = word});
  return typed;
}

}  // namespace kemu::platform
