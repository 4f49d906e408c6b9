// The tune interpreters of play and music. A tune is read character by character: command letters
// take their parameters from the characters after them, and those characters are then visited in
// turn like any other, so digits, signs, dots and blanks at the top level do nothing.
#include "host/tune.h"

#include <algorithm>
#include <optional>

namespace kemu::host {

namespace {

constexpr std::uint16_t lowest_octave = 1;
constexpr std::uint16_t highest_octave = 8;
constexpr std::uint16_t full_gate = 8;
constexpr std::uint16_t slowest_tempo = 32;
constexpr std::uint16_t fastest_tempo = 255;
constexpr std::uint32_t quarters_per_minute_units = 60000;
constexpr std::uint32_t longest_wait = 65535;
constexpr int semitones = 12;
// The semitone of each note letter, A to G.
constexpr std::array<int, 7> letter_semitones = {9, 11, 0, 2, 4, 5, 7};
// The smallest note (a 64th at tempo 255) lasts more than 14 units, and each dot makes it half
// as long again, so after this many dots it is beyond the longest wait and more change nothing.
constexpr int dots_that_matter = 24;

char capital(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_tune_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A number as a tune writes it: blanks and tabs skipped, an optional sign, then decimal
// digits, in 16 bits; a negative number is a large unsigned one and fails every range test.
std::uint16_t read_number(std::string_view tune, std::size_t at) {
  while (at < tune.size() && (tune[at] == ' ' || tune[at] == '\t'))
    ++at;
  const bool negative = at < tune.size() && tune[at] == '-';
  if (at < tune.size() && (tune[at] == '-' || tune[at] == '+')) ++at;
  std::uint16_t value = 0;
  for (; at < tune.size() && is_digit(tune[at]); ++at)
    value = static_cast<std::uint16_t>(value * 10 + (tune[at] - '0'));
  return negative ? static_cast<std::uint16_t>(0 - value) : value;
}

struct LengthRatio {
  std::uint16_t num;
  std::uint16_t den;
};

// The ratio to a quarter note of the length numbers 1 (whole) to 64; other numbers have none.
std::optional<LengthRatio> length_ratio(std::uint16_t n) {
  switch (n) {
    case 1:
      return LengthRatio{4, 1};
    case 2:
      return LengthRatio{2, 1};
    case 4:
      return LengthRatio{1, 1};
    case 8:
      return LengthRatio{1, 2};
    case 16:
      return LengthRatio{1, 4};
    case 32:
      return LengthRatio{1, 8};
    case 64:
      return LengthRatio{1, 16};
    default:
      return std::nullopt;
  }
}

// The length of one note or rest: each dot lengthens it by half; a length number replaces it.
class NoteLength {
 public:
  explicit NoteLength(const SoundState& state) : num_(state.length_num), den_(state.length_den) {}

  void dot() {
    if (dots_ == dots_that_matter) return;
    num_ *= 3;
    den_ *= 2;
    ++dots_;
  }
  void set(LengthRatio ratio) {
    num_ = ratio.num;
    den_ = ratio.den;
    dots_ = 0;
  }
  // The first number after the letter sets the length; later digits of it are passed over.
  void take_number_once(std::string_view tune, std::size_t at) {
    if (explicit_number_ != 0) return;
    explicit_number_ = read_number(tune, at);
    if (const auto ratio = length_ratio(explicit_number_)) set(*ratio);
  }
  // quarter_time x num / den in wait units, computed wide and cut to the longest wait.
  std::uint16_t units(std::uint16_t quarter_time) const {
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(
        longest_wait, std::uint64_t{quarter_time} * num_ / std::max<std::uint64_t>(den_, 1)));
  }

 private:
  std::uint64_t num_;
  std::uint64_t den_;
  int dots_ = 0;
  std::uint16_t explicit_number_ = 0;
};

// A note's pitch; sharps and flats may carry it into the next octave, within 1 .. 8.
struct Pitch {
  int semitone;
  std::uint16_t octave;

  void sharpen() {
    if (++semitone < semitones) return;
    semitone = 0;
    octave = std::min<std::uint16_t>(octave + 1, highest_octave);
  }
  void flatten() {
    if (semitone-- > 0) return;
    semitone = semitones - 1;
    octave = std::max<std::uint16_t>(octave - 1, lowest_octave);
  }
  // Octave 1 uses the table as it is; octave n >= 2 divides it by 2^n, so octave 2 sounds
  // two octaves above octave 1 and every further octave one above the one before.
  std::uint16_t divisor() const {
    const std::uint16_t base = NoteDivisors[static_cast<std::size_t>(semitone)];
    return octave > 1 ? static_cast<std::uint16_t>(base >> octave) : base;
  }
};

// The end of a note's or rest's own characters: the next letter, or the end of the tune.
std::size_t end_of_modifiers(std::string_view tune, std::size_t at) {
  while (at < tune.size() && !is_tune_letter(tune[at]))
    ++at;
  return at;
}

// The note whose letter stands just before `at`: its changes hold for this note only.
void sound_note(const SoundState& state, std::string_view tune, std::size_t at, int semitone,
                TuneActions& actions, bool timed) {
  Pitch pitch{semitone, state.octave};
  NoteLength length(state);
  std::uint16_t gate = state.gate;
  for (const std::size_t end = end_of_modifiers(tune, at); at < end; ++at) {
    const char c = tune[at];
    if (c == '&')
      gate = full_gate;
    else if (c == '.')
      length.dot();
    else if (c == '-')
      pitch.flatten();
    else if (c == '#' || c == '+')
      pitch.sharpen();
    else
      length.take_number_once(tune, at);
  }
  actions.speaker_on(pitch.divisor());
  if (!timed) return;
  const std::uint32_t units = length.units(state.quarter_time);
  if (gate >= full_gate) {
    // Legato: the tone sounds on into the next note.
    actions.wait(static_cast<std::uint16_t>(units));
    return;
  }
  actions.wait(static_cast<std::uint16_t>(units * gate / full_gate));
  actions.speaker_off();
  actions.wait(static_cast<std::uint16_t>(units * (full_gate - gate) / full_gate));
}

// A rest: flats, sharps and ties mean nothing here, so they are read as numbers.
void sound_rest(const SoundState& state, std::string_view tune, std::size_t at,
                TuneActions& actions) {
  NoteLength length(state);
  for (const std::size_t end = end_of_modifiers(tune, at); at < end; ++at) {
    if (tune[at] == '.')
      length.dot();
    else
      length.take_number_once(tune, at);
  }
  actions.speaker_off();
  actions.wait(length.units(state.quarter_time));
}

std::optional<int> note_semitone(char command) {
  if (command < 'A' || command > 'G') return std::nullopt;
  return letter_semitones[static_cast<std::size_t>(command - 'A')];
}

// The octave commands both tune kinds share; false when `command` is none of them.
bool change_octave(SoundState& state, char command, std::string_view tune, std::size_t after) {
  if (command == '<') {
    state.octave = std::max<std::uint16_t>(state.octave - 1, lowest_octave);
  } else if (command == '>') {
    state.octave = std::min<std::uint16_t>(state.octave + 1, highest_octave);
  } else if (command == 'O') {
    const std::uint16_t n = read_number(tune, after);
    if (n >= lowest_octave && n <= highest_octave) state.octave = n;
  } else {
    return false;
  }
  return true;
}

// The settings only a play string changes: gate, default length and tempo.
void change_play_setting(SoundState& state, char command, std::string_view tune,
                         std::size_t after) {
  const std::uint16_t n = read_number(tune, after);
  if (command == 'Q' && n >= 1 && n <= full_gate) state.gate = n;
  if (command == 'L') {
    if (const auto ratio = length_ratio(n)) {
      state.length_num = ratio->num;
      state.length_den = ratio->den;
    }
  }
  if (command == 'T' && n >= slowest_tempo && n <= fastest_tempo)
    state.quarter_time = static_cast<std::uint16_t>(quarters_per_minute_units / n);
}

}  // namespace

void interpret_play_string(SoundState& state, std::string_view tune, TuneActions& actions) {
  for (std::size_t at = 0; at < tune.size(); ++at) {
    const char command = capital(tune[at]);
    if (change_octave(state, command, tune, at + 1)) continue;
    if (const auto semitone = note_semitone(command))
      sound_note(state, tune, at + 1, *semitone, actions, true);
    else if (command == 'R' || command == 'P')
      sound_rest(state, tune, at + 1, actions);
    else if (command == 'Q' || command == 'L' || command == 'T')
      change_play_setting(state, command, tune, at + 1);
  }
}

void interpret_music_string(SoundState& state, std::string_view tune, TuneActions& actions) {
  for (std::size_t at = 0; at < tune.size(); ++at) {
    const char command = capital(tune[at]);
    if (change_octave(state, command, tune, at + 1)) continue;
    if (const auto semitone = note_semitone(command))
      sound_note(state, tune, at + 1, *semitone, actions, false);
    else if (command == 'R')
      actions.speaker_off();
  }
}

}  // namespace kemu::host
