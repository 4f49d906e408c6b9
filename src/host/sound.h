// play and music: tunes in the music macro language on the PC speaker. play sounds a whole
// tune and returns when it is over; music leaves a tone (or silence) while the script goes on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/program.h"

namespace kemu::core {
struct Interpreter;
}

namespace kemu::host {

// The tune settings, kept for the whole process: across statements and scripts.
struct SoundState {
  std::uint16_t quarter_time = 500;  // wait units of a quarter note
  std::uint16_t octave = 4;          // 1..8
  std::uint16_t length_num = 1;      // default length: length_num / length_den quarters
  std::uint16_t length_den = 1;
  std::uint16_t gate = 8;  // eighths of a note's time that the tone sounds, 1..8
};

// Timer divisors of octave 1, C to B: equal temperament with A = 55 Hz (1193182 / divisor).
constexpr std::array<std::uint16_t, 12> NoteDivisors = {36488, 34435, 32503, 30681, 28960, 27335,
                                                        25798, 24350, 22985, 21694, 20476, 19326};

// What a tune asks of the machine, in order: play_tune and set_music_tone drive the speaker
// and the waits through it.
class TuneActions {
 public:
  virtual ~TuneActions() = default;
  virtual void speaker_on(std::uint16_t divisor) = 0;
  virtual void speaker_off() = 0;
  virtual void wait(std::uint16_t units) = 0;
};

// The tune interpreters on the settings: play strings with timing, music strings without.
void interpret_play_string(SoundState& state, std::string_view tune, TuneActions& actions);
void interpret_music_string(SoundState& state, std::string_view tune, TuneActions& actions);

// Either a double quote followed by the tune, or "$", the variable letter and, for an
// indexed variable, "(" and the index expression.
struct SoundArgs : core::ArgumentBlock {
  std::string text;
};

// Interprets a play string: sounds and times every note and rest. A key cuts the current
// wait short; after a Ctrl-Break the rest passes without delay.
void play_tune(core::Interpreter& interpreter, std::string_view tune);
// Interprets a music string without timing: the speaker is left sounding its last note,
// or silent after a final R.
void set_music_tone(core::Interpreter& interpreter, std::string_view tune);

// The routine of play and music: a quoted tune, or a string variable (a$, a$(n)).
int compile_sound(core::Interpreter& interpreter, std::uint16_t line_number,
                  std::optional<std::string> text);
// play: sounds the tune, then the speaker is off.
const core::ProgramNode* run_play(core::Interpreter& interpreter);
// music: sets the tone and goes on at once.
const core::ProgramNode* run_music(core::Interpreter& interpreter);

}  // namespace kemu::host
