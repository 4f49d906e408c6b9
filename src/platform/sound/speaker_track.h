// The speaker as 16-bit samples in host-clock time from the program's start: the sound of the
// video recordings, with the conversion the WAV uses too.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/sound/square_wave.h"

namespace kemu::platform {

class SpeakerTrack {
 public:
  explicit SpeakerTrack(int sample_rate) : sample_rate_(sample_rate), wave_(sample_rate) {}

  // Both from the next sample rendered.
  void tone_on(std::uint16_t divisor) { wave_.tone_on(divisor); }
  void tone_off() { wave_.tone_off(); }
  // Renders up to the sample that `at_us` falls in and hands the samples to `take`, a
  // piece at a time.
  void render_until(std::int64_t at_us,
                    const std::function<void(std::span<const std::int16_t>)>& take);

 private:
  int sample_rate_;
  SquareWave wave_;
  std::uint64_t samples_rendered_ = 0;
};

// A sample of the wave (-1 .. 1) as the 16-bit value the files hold.
std::int16_t to_pcm16(float sample);

}  // namespace kemu::platform
