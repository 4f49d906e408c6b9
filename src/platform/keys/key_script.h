// The parser of typed-key scripts: the text of --keys=KEYS and of a --keys-file=FILE.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kemu::platform {

// One key typed at a host-clock time since the program started. A Ctrl-Break carries key
// word 0 and `ctrl_break` set; every other key carries its key word. With `from_first_look`,
// `at_us` counts instead from the first look at the keyboard after the first script's clock
// measurement (its discard of earlier keys), so that untimed keys reach the script.
struct TypedKey {
  std::int64_t at_us = 0;
  std::uint16_t key_word = 0;
  bool ctrl_break = false;
  bool from_first_look = false;
};

// A parsed script: the keys in non-decreasing time order, or, when `error` is not empty, no
// keys and a message naming the offending item.
struct KeyScript {
  std::vector<TypedKey> keys;
  std::string error;
};

// Parses a list of items separated by blanks (spaces, tabs, carriage returns, newlines):
//   @MS        the following keys arrive MS milliseconds after the program started; MS may not
//              be earlier than the current time ("keys must be in time order")
//   +MS        the following keys arrive MS milliseconds after the previous item's time
//   "TEXT"     each character typed as its key, all at the current time, in order; inside the
//              quotes \" is a double quote and \\ a backslash; only printable ASCII
//   NAME       a key name as key_word_for_name takes it, or ctrl-break
// Keys before the first time item, and the +MS items that follow them up to the first @MS,
// count from the first look at the keyboard (from_first_look); any other time from 0.
KeyScript parse_key_script(std::string_view text);

}  // namespace kemu::platform
