// The tune settings and the interpreters of the music macro language: what a tune asks of
// the speaker and the clock, apart from the statements that sound it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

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

}  // namespace kemu::host
