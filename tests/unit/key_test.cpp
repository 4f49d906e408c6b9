// Tests of the BIOS keyboard buffer, console input, key words by name and key scripts.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys/key_buffer.h"
#include "platform/keys/key_names.h"
#include "platform/keys/key_script.h"

namespace kemu::platform {
namespace {

// A key word holds the scan code in its high byte and the character in its low byte: 1E and 61h,
// 'a'. F1 has no character, so its low byte is 0, which is what marks an extended key for console
// input.
constexpr std::uint16_t key_a = 0x1E61;
constexpr std::uint16_t key_b = 0x3062;
constexpr std::uint16_t key_enter = 0x1C0D;
constexpr std::uint16_t key_f1 = 0x3B00;

// Key words 0x0101, 0x0102, ... so every key pushed is told apart from the others.
std::uint16_t numbered_key(std::size_t n) {
  // The sum carries into the high byte when the low one is full: n = 255 gives 0x0200. So the 280
  // keys of the ring test still differ from each other, and none is the zero word that Ctrl-Break
  // leaves.
  return static_cast<std::uint16_t>(0x0100 + n + 1);
}

std::vector<std::uint16_t> drain(KeyBuffer& buffer) {
  std::vector<std::uint16_t> keys;
  // The loop ends when pop has no key, not when a key is zero: the condition tests the optional,
  // so a 0x0000 word is collected like any other. The Ctrl-Break test depends on this. The buffer
  // is empty afterwards.
  while (const std::optional<std::uint16_t> key = buffer.pop())
    keys.push_back(*key);
  return keys;
}

TEST(KeyBuffer, HoldsFifteenKeysInOrderAndLosesTheSixteenth) {
  KeyBuffer buffer;
  std::vector<std::uint16_t> pushed;
  for (std::size_t n = 0; n < KeyBuffer::capacity; ++n) {
    EXPECT_TRUE(buffer.push(numbered_key(n))) << "key " << n;
    pushed.push_back(numbered_key(n));
  }
  EXPECT_EQ(buffer.size(), 15u);
  // 0xFFFF is not among the numbered keys, so if it had replaced one of them the drained list
  // below would show it.
  EXPECT_FALSE(buffer.push(0xFFFF));
  EXPECT_EQ(buffer.size(), 15u);
  EXPECT_EQ(drain(buffer), pushed);
  EXPECT_TRUE(buffer.empty());
  // Popping an empty buffer is allowed and gives no key.
  EXPECT_EQ(buffer.pop(), std::nullopt);
}

// Pushing and popping past the end of the ring many times keeps order and count.
TEST(KeyBuffer, WrapsAroundTheRing) {
  KeyBuffer buffer;
  std::size_t next_in = 0;
  std::size_t next_out = 0;
  // Each round adds 7 keys and takes 5, so the count after a round goes 2, 4, 6, 8, 10. The seven
  // pushes of the fifth round start from 8 and reach 15, exactly the capacity, so no push may
  // fail. A change to 7, 5 or 8 has to keep that sum within the capacity.
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 7; ++i)
      ASSERT_TRUE(buffer.push(numbered_key(next_in++)));
    for (int i = 0; i < 5; ++i)
      ASSERT_EQ(buffer.pop(), numbered_key(next_out++));
    // At 10 keys the buffer is emptied, and the cycle starts again from a different place in the
    // ring.
    if (buffer.size() > 8) {
      while (!buffer.empty())
        ASSERT_EQ(buffer.pop(), numbered_key(next_out++));
    }
    // Both counters only grow, so their difference is the number of keys still waiting.
    ASSERT_EQ(buffer.size(), next_in - next_out);
  }
}

TEST(KeyBuffer, FlushDiscardsAllAndTheBufferStaysUsable) {
  KeyBuffer buffer;
  for (std::size_t n = 0; n < 10; ++n)
    buffer.push(numbered_key(n));
  buffer.flush();
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(buffer.pop(), std::nullopt);
  // A full load of keys must fit after the flush, and the next one must be refused, which shows
  // that flushing neither loses a place nor gains one.
  for (std::size_t n = 0; n < KeyBuffer::capacity; ++n)
    EXPECT_TRUE(buffer.push(numbered_key(n)));
  EXPECT_FALSE(buffer.push(key_a));
}

TEST(KeyBuffer, CtrlBreakLeavesOnlyAZeroWordEvenWhenFull) {
  // Empty, partly filled and full: the full case matters most, because an ordinary push would be
  // refused there and the break would be lost.
  for (const std::size_t keys_before : {std::size_t{0}, std::size_t{3}, KeyBuffer::capacity}) {
    KeyBuffer buffer;
    for (std::size_t n = 0; n < keys_before; ++n)
      buffer.push(numbered_key(n));
    buffer.ctrl_break();
    // The braces make a vector of one element with the value zero. In parentheses the zero would
    // be a length and the expected list empty.
    EXPECT_EQ(drain(buffer), std::vector<std::uint16_t>{0x0000}) << keys_before << " keys before";
  }
}

TEST(KeyConsoleInput, ExtendedKeyGivesZeroThenItsScanCode) {
  KeyBuffer buffer;
  ConsoleInput input;
  buffer.push(key_a);
  buffer.push(key_f1);
  buffer.push(key_b);
  EXPECT_EQ(input.read_byte(buffer), 'a');
  EXPECT_EQ(input.read_byte(buffer), 0x00);
  // F1 has already left the buffer although only half of it has been read, so the one key counted
  // here is b. ConsoleInput holds the other half, which is why the same input object must serve
  // successive reads.
  EXPECT_EQ(buffer.size(), 1u) << "the scan code is kept aside, not left in the buffer";
  EXPECT_EQ(input.read_byte(buffer), 0x3B);
  EXPECT_EQ(input.read_byte(buffer), 'b');
  EXPECT_EQ(input.read_byte(buffer), std::nullopt);
}

// The waiting scan code comes first even when the buffer has been emptied meanwhile.
TEST(KeyConsoleInput, PendingScanCodeOutlivesAnEmptyBuffer) {
  KeyBuffer buffer;
  ConsoleInput input;
  // The up arrow: its low byte is 0, so the first read gives 0 and the high byte, 48h, is left
  // waiting through the flush.
  buffer.push(0x4800);
  EXPECT_EQ(input.read_byte(buffer), 0x00);
  buffer.flush();
  EXPECT_EQ(input.read_byte(buffer), 0x48);
  EXPECT_EQ(input.read_byte(buffer), std::nullopt);
}

// Serves two tests: in the first, name is a key's name; in the second, only its first character is
// used.
struct NamedWord {
  std::string_view name;
  std::uint16_t key_word;
};

// Case does not matter in names such as ENTER, Esc or CTRL-M, but a single character is taken as
// typed: a gives 61h and A gives 41h under the same scan code. Ctrl with a letter gives the
// letter's place in the alphabet, so ctrl-m has 0D in its low byte as Enter does, and only the
// scan code, 32 against 1C, tells them apart. F11 and F12 do not continue the row of F1 to F10.
TEST(KeyNames, NamesGiveTheirKeyWords) {
  const NamedWord cases[] = {
      {"enter",     0x1C0D},
      {"ENTER",     0x1C0D},
      {"Esc",       0x011B},
      {"tab",       0x0F09},
      {"backspace", 0x0E08},
      {"space",     0x3920},
      {"up",        0x4800},
      {"down",      0x5000},
      {"left",      0x4B00},
      {"right",     0x4D00},
      {"home",      0x4700},
      {"end",       0x4F00},
      {"pgup",      0x4900},
      {"PgDn",      0x5100},
      {"ins",       0x5200},
      {"del",       0x5300},
      {"f1",        0x3B00},
      {"f2",        0x3C00},
      {"f9",        0x4300},
      {"F10",       0x4400},
      {"f11",       0x8500},
      {"f12",       0x8600},
      {"ctrl-a",    0x1E01},
      {"ctrl-c",    0x2E03},
      {"CTRL-M",    0x320D},
      {"Ctrl-z",    0x2C1A},
      {"a",         0x1E61},
      {"A",         0x1E41},
      {"~",         0x297E},
      {"\"",        0x2822},
      {"@",         0x0340},
      {"+",         0x0D2B},
  };
  for (const NamedWord& c : cases)
    EXPECT_EQ(key_word_for_name(c.name), c.key_word) << c.name;
}

// The cases lie just outside valid names: f0 and f13 on either side of the function keys, enterx
// with a letter too many, ctrl- with no letter, a digit or two letters. ctrl-break is refused here
// because it has no key word; the script parser accepts it as an item of its own.
TEST(KeyNames, UnknownNamesGiveNothing) {
  for (const std::string_view name :
       {"", "f0", "f13", "enterx", "ctrl-", "ctrl-1", "ctrl-ab", "ctrl-break", "\t", "\x7f"}) {
    EXPECT_EQ(key_word_for_name(name), std::nullopt) << "'" << name << "'";
  }
}

// Two characters on one key share the scan code and differ in the low byte: 1 is 0231 and ! is
// 0221. The pairs follow the US layout, so that ) is on the 0 key.
TEST(KeyNames, CharactersGiveTheirUsKeyWords) {
  const NamedWord cases[] = {
      {"a",  0x1E61},
      {"A",  0x1E41},
      {"z",  0x2C7A},
      {"Q",  0x1051},
      {"1",  0x0231},
      {"!",  0x0221},
      {"0",  0x0B30},
      {")",  0x0B29},
      {" ",  0x3920},
      {"`",  0x2960},
      {"-",  0x0C2D},
      {"_",  0x0C5F},
      {"=",  0x0D3D},
      {"[",  0x1A5B},
      {"}",  0x1B7D},
      {"\\", 0x2B5C},
      {"|",  0x2B7C},
      {";",  0x273B},
      {":",  0x273A},
      {"'",  0x2827},
      {",",  0x332C},
      {"<",  0x333C},
      {".",  0x342E},
      {"?",  0x353F},
      {"/",  0x352F},
  };
  for (const NamedWord& c : cases) {
    EXPECT_EQ(key_word_for_char(static_cast<unsigned char>(c.name[0])), c.key_word) << c.name;
  }
}

// Every printable character has a key whose word carries that character; nothing else does.
TEST(KeyNames, ExactlyThePrintableCharactersHaveKeys) {
  // The counter is an int so that it can pass 0xFF and end the loop; an unsigned char would wrap
  // to 0 and run for ever.
  for (int c = 0; c <= 0xFF; ++c) {
    const std::optional<std::uint16_t> word = key_word_for_char(static_cast<unsigned char>(c));
    if (c >= 0x20 && c <= 0x7E) {
      // Stops the test when there is no word, because the next lines dereference it.
      ASSERT_TRUE(word.has_value()) << c;
      EXPECT_EQ(*word & 0xFF, c);
      EXPECT_NE(*word >> 8, 0) << c;
    } else {
      EXPECT_EQ(word, std::nullopt) << c;
    }
  }
}

TEST(KeyScript, TimesTextNamesAndCtrlBreak) {
  // @100 sets the time to 100 ms, and both characters of the quoted text are typed at that moment.
  // +50 counts on from there to 150 ms, which Enter and the break share, as no time stands between
  // them.
  const KeyScript script = parse_key_script("@100 \"ab\" +50 enter ctrl-break");
  ASSERT_EQ(script.error, "");
  // Times are in microseconds here and in milliseconds in the script. A break carries the word 0
  // and is known by its flag. The from_first_look member is not listed and not compared; a later
  // test covers it.
  const std::vector<TypedKey> expected = {
      {100'000, key_a,     false},
      {100'000, key_b,     false},
      {150'000, key_enter, false},
      {150'000, 0x0000,    true },
  };
  // The lengths must agree before the loop, which indexes both lists by the same i.
  ASSERT_EQ(script.keys.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(script.keys[i].at_us, expected[i].at_us) << i;
    EXPECT_EQ(script.keys[i].key_word, expected[i].key_word) << i;
    EXPECT_EQ(script.keys[i].ctrl_break, expected[i].ctrl_break) << i;
  }
}

struct ScriptCase {
  std::string_view text;
  std::string typed;  // the character codes of the keys, in order
  // One time for each character of typed, in microseconds.
  std::vector<std::int64_t> at_us;
};

TEST(KeyScript, ParsesItemsAtTheirTimes) {
  // Some edges: +0 adds nothing and is allowed, @3 after +3 is allowed because equal times are in
  // order, and empty quotes type no key. A lone @ or + with no digits is the character itself, not
  // a time. Blanks, tabs and line ends all separate items.
  const ScriptCase cases[] = {
      {"",                   "",           {}                         },
      {" \t\r\n ",           "",           {}                         },
      {"a b",                "ab",         {0, 0}                     },
      {"\"a b\"",            "a b",        {0, 0, 0}                  },
      {"\"say \\\"hi\\\"\"", "say \"hi\"", std::vector<std::int64_t>(8, 0)},
      {"\"\\\\\"",                    "\\",                       {0}                          },
      {"\"\"",                    "",                           {}      },
      {"+10 a +10 b +0 c",                    "abc",               {10'000, 20'000, 20'000}           },
      {"@5 a @5 b\n@7\tc",                    "abc",               {5'000, 5'000, 7'000}      },
      {"+3 @3 a",                    "a",                        {3'000}                      },
      {"@ +",                    "@+",                            {0, 0}         },
      {"CTRL-C Tab",                    "\x03\x09",                     {0, 0}         },
  };
  for (const ScriptCase& c : cases) {
    const KeyScript script = parse_key_script(c.text);
    ASSERT_EQ(script.error, "") << c.text;
    std::string typed;
    std::vector<std::int64_t> at_us;
    for (const TypedKey& key : script.keys) {
      // Only the low byte is compared, so CTRL-C shows as 03 and Tab as 09; the scan codes are
      // checked in the tests of names.
      typed.push_back(static_cast<char>(key.key_word & 0xFF));
      at_us.push_back(key.at_us);
      EXPECT_FALSE(key.ctrl_break);
    }
    EXPECT_EQ(typed, c.typed) << c.text;
    EXPECT_EQ(at_us, c.at_us) << c.text;
  }
}

struct FirstLookCase {
  std::string_view text;
  // One flag for each key typed, so quoted text of two characters needs two flags.
  std::vector<bool> from_first_look;
};

// Only keys before every time item, and the +MS chain after them up to an @MS, wait for the
// script's first look at the keyboard.
TEST(KeyScript, UntimedKeysCountFromTheFirstLook) {
  // In the third case a and the b after +5 wait for the first look; @9000 ends that, and neither c
  // nor the d after the second +5 returns to it. In the fourth, +5 stands before the first key, so
  // nothing waits.
  const FirstLookCase cases[] = {
      {"space",               {true}                    },
      {"\"ab\" +500 enter",   {true, true, true}        },
      {"a +5 b @9000 c +5 d", {true, true, false, false}},
      {"+5 a",                {false}                   },
      {"@0 a b",              {false, false}            },
  };
  for (const FirstLookCase& c : cases) {
    const KeyScript script = parse_key_script(c.text);
    ASSERT_EQ(script.error, "") << c.text;
    std::vector<bool> from_first_look;
    for (const TypedKey& key : script.keys)
      from_first_look.push_back(key.from_first_look);
    EXPECT_EQ(from_first_look, c.from_first_look) << c.text;
  }
}

struct ErrorCase {
  std::string_view text;
  // A part of the message, looked for with find, so a case can leave out the rest: the last one
  // does not name the time already reached.
  std::string_view message_part;
};

TEST(KeyScript, ErrorsNameTheOffendingItemAndGiveNoKeys) {
  // Character positions count from 1: in the first unclosed quote, the mark is the third
  // character. An escaped quote does not close the text, and a line end inside it counts as not
  // closed, while a tab is reported by its code. In the last case no key lies between +100 and
  // @99, so the order is checked against the time reached, not against the last key.
  const ErrorCase cases[] = {
      {"a frobnicate b",        "unknown key name 'frobnicate'"                           },
      {"@-5",                   "bad time '@-5'"                                          },
      {"+x",                    "bad time '+x'"                                           },
      {"@10ms",                 "bad time '@10ms'"                                        },
      {"+99999999999999999999", "bad time '+99999999999999999999'"                        },
      {"a \"abc",               "the quote opened at character 3 is not closed"           },
      {"\"ends in \\\"",        "the quote opened at character 1 is not closed"           },
      {"\"a\\nb\"",             "unknown escape in '\"a\\n'"                              },
      {"\"a\tb\"",              "character 0x09 in quoted text '\"a\t'"                   },
      {"\"a\nb\"",              "the quote opened at character 1 is not closed"           },
      {"\"ab\"enter",           "expected a blank after the closing quote of '\"ab\"'"    },
      {"@100 a @50 b",          "keys must be in time order: '@50' is earlier than 100 ms"},
      {"+100 @99",              "keys must be in time order: '@99'"                       },
  };
  for (const ErrorCase& c : cases) {
    const KeyScript script = parse_key_script(c.text);
    EXPECT_NE(script.error.find(c.message_part), std::string::npos)
        << c.text << " gave: " << script.error;
    // A failed script gives nothing at all, even when good items came first: in the @50 case, a
    // had already been read.
    EXPECT_TRUE(script.keys.empty()) << c.text;
  }
}

TEST(KeyScript, LongOffendingItemsAreCutInMessages) {
  // The text is closed properly and the fault lies after it, so the offending item is more than
  // 500 characters long. The message must still name the fault and stay under 100 characters.
  const std::string item = "\"" + std::string(500, 'x') + "\"enter";
  const KeyScript script = parse_key_script(item);
  EXPECT_NE(script.error.find("expected a blank after the closing quote"), std::string::npos);
  EXPECT_LT(script.error.size(), 100u) << script.error;
}

// A quote that is not closed is said as such, not as the line end the text does not hold.
TEST(KeyScript, AnUnclosedQuoteNamesWhereItOpened) {
  // Here the whole message is compared, not a part of it as in the table above, so any words added
  // to it would fail the test.
  EXPECT_EQ("the quote opened at character 1 is not closed", parse_key_script("\"abc\n").error);
}

}  // namespace
}  // namespace kemu::platform
