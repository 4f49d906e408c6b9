// The browser's keys taken as the window takes its keys: the page's key names become SDL's
// keycodes and go through the window's tables (sdl_keys), so both type the same words.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kemu::platform {

struct PageKey {
  bool ctrl_break = false;
  std::uint16_t key_word = 0;  // when not a Ctrl-Break
};

// The modifiers held with a page key.
struct PageModifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
};

// What a key press of the page types: `dom_key` is KeyboardEvent.key ("a", "Enter",
// "ArrowUp", "F1", "Pause"). Nothing for keys the palmtop does not have or that only the
// window's own commands use (full screen, screenshots).
std::vector<PageKey> translate_page_key(std::string_view dom_key, PageModifiers modifiers);

}  // namespace kemu::platform
