// Tables of the US keyboard's key words by typed character and by key name.
#include "platform/keys/key_names.h"

#include <array>

namespace kemu::platform {

namespace {

// Translates a typed character or a key name into the key word the BIOS buffer stores, scan code
// high and character low. key_word_for_name tries a single character first, then the named keys,
// then ctrl- with a letter; the first and last both rest on the us_key_caps table. Text that fits
// none of these gives nothing.
constexpr int scan_code_shift = 8;

// One key of the main block: its scan code and the characters it types without and with Shift.
struct KeyCap {
  std::uint8_t scan_code;
  char plain;
  char shifted;
};

// Every printable ASCII character is here, and ctrl_letter_key_word relies on all the letters
// being present. Space types the same with Shift, so it fills both columns.
constexpr std::array<KeyCap, 48> us_key_caps{
    {
     {0x29, '`', '~'}, {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'},
     {0x06, '5', '%'}, {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'}, {0x0A, '9', '('},
     {0x0B, '0', ')'}, {0x0C, '-', '_'}, {0x0D, '=', '+'}, {0x10, 'q', 'Q'}, {0x11, 'w', 'W'},
     {0x12, 'e', 'E'}, {0x13, 'r', 'R'}, {0x14, 't', 'T'}, {0x15, 'y', 'Y'}, {0x16, 'u', 'U'},
     {0x17, 'i', 'I'}, {0x18, 'o', 'O'}, {0x19, 'p', 'P'}, {0x1A, '[', '{'}, {0x1B, ']', '}'},
     {0x2B, '\\', '|'}, {0x1E, 'a', 'A'}, {0x1F, 's', 'S'}, {0x20, 'd', 'D'}, {0x21, 'f', 'F'},
     {0x22, 'g', 'G'}, {0x23, 'h', 'H'}, {0x24, 'j', 'J'}, {0x25, 'k', 'K'}, {0x26, 'l', 'L'},
     {0x27, ';', ':'}, {0x28, '\'', '"'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
     {0x2F, 'v', 'V'}, {0x30, 'b', 'B'}, {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
     {0x34, '.', '>'}, {0x35, '/', '?'}, {0x39, ' ', ' '},
     }
};

struct NamedKey {
  std::string_view name;
  std::uint16_t key_word;
};

// Names are in lower case, but the lookup ignores case. Words with a low byte of 0, such as up,
// are extended keys, which ConsoleInput delivers as two bytes.
constexpr std::array<NamedKey, 27> named_keys{
    {
     {"enter", 0x1C0D}, {"esc", 0x011B}, {"tab", 0x0F09}, {"backspace", 0x0E08},
     {"space", 0x3920}, {"up", 0x4800}, {"down", 0x5000}, {"left", 0x4B00},
     {"right", 0x4D00}, {"home", 0x4700}, {"end", 0x4F00}, {"pgup", 0x4900},
     {"pgdn", 0x5100}, {"ins", 0x5200}, {"del", 0x5300}, {"f1", 0x3B00},
     {"f2", 0x3C00}, {"f3", 0x3D00}, {"f4", 0x3E00}, {"f5", 0x3F00},
     {"f6", 0x4000}, {"f7", 0x4100}, {"f8", 0x4200}, {"f9", 0x4300},
     {"f10", 0x4400}, {"f11", 0x8500}, {"f12", 0x8600},
     }
};

constexpr std::string_view ctrl_prefix = "ctrl-";

char lower_ascii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Scan code 0x1E with 'a' (0x61) gives 0x1E61.
std::uint16_t make_key_word(std::uint8_t scan_code, std::uint8_t character) {
  return static_cast<std::uint16_t>((scan_code << scan_code_shift) | character);
}

// Ctrl with a letter types the letter's place in the alphabet (ctrl-a 1 .. ctrl-z 26) on
// the letter's key.
std::optional<std::uint16_t> ctrl_letter_key_word(std::string_view name) {
  // The exact length comes first: it leaves one character after the prefix, so a bare "ctrl-" and
  // "ctrl-ab" are both refused.
  if (name.size() != ctrl_prefix.size() + 1) return std::nullopt;
  if (!key_names_equal(name.substr(0, ctrl_prefix.size()), ctrl_prefix)) return std::nullopt;
  const char letter = lower_ascii(name.back());
  if (letter < 'a' || letter > 'z') return std::nullopt;
  // Always finds a word, since the letter is now a to z, so the result is used without a test.
  const std::optional<std::uint16_t> letter_word = key_word_for_char(letter);
  const auto scan_code = static_cast<std::uint8_t>(*letter_word >> scan_code_shift);
  // For ctrl-c the key's scan code is 0x2E and the character 'c' - 'a' + 1 = 3, giving 0x2E03.
  return make_key_word(scan_code, static_cast<std::uint8_t>(letter - 'a' + 1));
}

}  // namespace

std::optional<std::uint16_t> key_word_for_char(unsigned char c) {
  for (const KeyCap& cap : us_key_caps) {
    // Both characters of a key share its scan code and differ only in the low byte: 'a' is 0x1E61
    // and 'A' is 0x1E41. The casts keep the comparison unsigned whether or not char is signed.
    if (c == static_cast<unsigned char>(cap.plain) || c == static_cast<unsigned char>(cap.shifted))
      return make_key_word(cap.scan_code, c);
  }
  return std::nullopt;
}

bool key_names_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  }
  return true;
}

std::optional<std::uint16_t> key_word_for_name(std::string_view name) {
  // A one-character name keeps its case, so "A" means the shifted key, whereas longer names are
  // compared without regard to case.
  if (name.size() == 1) return key_word_for_char(static_cast<unsigned char>(name.front()));
  for (const NamedKey& key : named_keys) {
    if (key_names_equal(name, key.name)) return key.key_word;
  }
  // An empty name also ends up here and is refused by the length check.
  return ctrl_letter_key_word(name);
}

}  // namespace kemu::platform
