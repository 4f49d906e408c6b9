// The speaker's sound, as every output renders it: a square wave of 1193182 / divisor Hz.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace kemu::platform {

// The input clock of the PC's interval timer, whose channel 2 drives the speaker.
inline constexpr double timer_frequency_hz = 1'193'182.0;

// A band-limited square wave: only the odd harmonics below half the sample rate, so high notes
// do not alias. A tone fades in and out over half a millisecond, so it starts and stops without
// a click; a new divisor while it sounds changes the pitch with the phase running on.
class SquareWave {
 public:
  explicit SquareWave(int sample_rate);

  // Both take effect from the next sample rendered. Divisor 0 counts as 65536, as the timer
  // takes it.
  void tone_on(std::uint16_t divisor);
  void tone_off();
  // The next samples, within -1 .. 1.
  void render(std::span<float> samples);
  // Off, and the fade-out is over.
  bool silent() const { return !on_ && gain_ == 0.0f; }

 private:
  // One period of a square wave of `harmonics` odd harmonics, sampled table_size times,
  // with the first sample repeated at the end for interpolation.
  const std::vector<float>& table_for(int harmonics);
  float next_sample();

  int sample_rate_;
  float gain_step_;
  bool on_ = false;
  float gain_ = 0.0f;
  double phase_ = 0.0;                         // fraction of a period
  double step_ = 0.0;                          // periods per sample
  const std::vector<float>* table_ = nullptr;  // null: the tone is above half the sample rate
  std::map<int, std::vector<float>> tables_;
};

}  // namespace kemu::platform
