// The host keyboard as the palmtop's key words: keys without text, Ctrl and Alt forms, and
// the keys that belong to the window.
#include "platform/window/sdl_keys.h"

#include <gtest/gtest.h>

namespace kemu::platform {
namespace {

// Gives SDL key codes and modifier masks to translate_key_press and checks the action it returns,
// with the key word where the action is type_key. A key word holds the scan code in its high byte
// and the character code in its low byte. Plain characters give no result there and are covered
// through translate_text, which turns UTF-8 text into the same kind of words.
struct KeyPressCase {
  SDL_Keycode key;
  std::uint16_t modifiers;
  std::optional<std::uint16_t> key_word;
};

class KeyPress : public ::testing::TestWithParam<KeyPressCase> {};

TEST_P(KeyPress, GivesThePcKeyWord) {
  const std::optional<TranslatedKey> translated =
      translate_key_press(GetParam().key, GetParam().modifiers);
  if (!GetParam().key_word) {
    EXPECT_FALSE(translated);
    return;
  }
  // This has to be an ASSERT, since the lines below dereference the optional.
  ASSERT_TRUE(translated);
  EXPECT_EQ(KeyAction::type_key, translated->action);
  EXPECT_EQ(*GetParam().key_word, translated->key_word);
}

// Ctrl+C is 0x2E03: scan code 2E with control code 3. Alt forms have a zero low byte. Function
// keys change their scan code with the modifier: F1 is 3B alone and 54 with Shift.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyPress,
    ::testing::Values(
        KeyPressCase{SDLK_RETURN, KMOD_NONE, 0x1C0D}, KeyPressCase{SDLK_ESCAPE, KMOD_NONE, 0x011B},
        KeyPressCase{SDLK_BACKSPACE, KMOD_NONE, 0x0E08},
        KeyPressCase{SDLK_TAB, KMOD_LSHIFT, 0x0F00}, KeyPressCase{SDLK_UP, KMOD_NONE, 0x4800},
        KeyPressCase{SDLK_LEFT, KMOD_RCTRL, 0x7300}, KeyPressCase{SDLK_F1, KMOD_NONE, 0x3B00},
        KeyPressCase{SDLK_F1, KMOD_LSHIFT, 0x5400}, KeyPressCase{SDLK_F10, KMOD_LCTRL, 0x6700},
        KeyPressCase{SDLK_F2, KMOD_LALT, 0x6900}, KeyPressCase{SDLK_c, KMOD_LCTRL, 0x2E03},
        KeyPressCase{SDLK_a, KMOD_LCTRL, 0x1E01}, KeyPressCase{SDLK_x, KMOD_LALT, 0x2D00},
        KeyPressCase{SDLK_1, KMOD_LALT, 0x0200},
        // Characters come as text input, not from the key press.
        KeyPressCase{SDLK_a, KMOD_NONE, std::nullopt},
        KeyPressCase{SDLK_a, KMOD_LSHIFT, std::nullopt},
        KeyPressCase{SDLK_SPACE, KMOD_NONE, std::nullopt},
        KeyPressCase{SDLK_CAPSLOCK, KMOD_NONE, std::nullopt}));

TEST(WindowKeys, BelongToTheWindowOrBreak) {
  EXPECT_EQ(KeyAction::toggle_fullscreen, translate_key_press(SDLK_F11, KMOD_NONE)->action);
  EXPECT_EQ(KeyAction::toggle_fullscreen, translate_key_press(SDLK_RETURN, KMOD_LALT)->action);
  EXPECT_EQ(KeyAction::save_screenshot, translate_key_press(SDLK_F12, KMOD_NONE)->action);
  EXPECT_EQ(KeyAction::ctrl_break, translate_key_press(SDLK_PAUSE, KMOD_LCTRL)->action);
  EXPECT_FALSE(translate_key_press(SDLK_PAUSE, KMOD_NONE));
  // Either Ctrl key turns F11 from full screen into a break, while Shift leaves its action alone.
  EXPECT_EQ(KeyAction::ctrl_break, translate_key_press(SDLK_F11, KMOD_LCTRL)->action);
  EXPECT_EQ(KeyAction::ctrl_break, translate_key_press(SDLK_F11, KMOD_RCTRL)->action);
  EXPECT_EQ(KeyAction::toggle_fullscreen, translate_key_press(SDLK_F11, KMOD_LSHIFT)->action);
}

TEST(WindowKeys, ModifiersAloneAreNoKeyPress) {
  for (const SDL_Keycode key : {SDLK_LSHIFT, SDLK_RCTRL, SDLK_LALT, SDLK_RGUI, SDLK_CAPSLOCK})
    EXPECT_TRUE(is_modifier_key(key)) << key;
  for (const SDL_Keycode key : {SDLK_a, SDLK_SPACE, SDLK_RETURN, SDLK_ESCAPE, SDLK_F1})
    EXPECT_FALSE(is_modifier_key(key)) << key;
}

TEST(TypedText, GivesTheUsKeyboardsWordsAndDropsOtherCharacters) {
  // 'a' and 'A' share scan code 1E and differ only in the low byte; '!' has the scan code of the 1
  // key, 02.
  EXPECT_EQ((std::vector<std::uint16_t>{0x1E61, 0x1E41, 0x3920, 0x0221}), translate_text("aA !"));
  // The two bytes of the accented letter give no word, and the 'a' after them is still typed.
  EXPECT_EQ((std::vector<std::uint16_t>{0x1E61}), translate_text("\xC3\xA9"
                                                                 "a"));
}

}  // namespace
}  // namespace kemu::platform
