// Rendering the speaker's track.
#include "platform/sound/speaker_track.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kemu::platform {

namespace {

// Each call renders from where the last one stopped up to the time given, in float chunks that are
// converted to 16 bits and handed on.
constexpr std::int64_t us_per_s = 1'000'000;
constexpr std::size_t render_chunk_samples = 4096;

}  // namespace

void SpeakerTrack::render_until(std::int64_t at_us,
                                const std::function<void(std::span<const std::int16_t>)>& take) {
  // The end is counted from time zero on every call, so rounding does not add up: at 44100 Hz,
  // 1000 us ends at sample 44 and 10000 us at 441. An earlier time renders nothing.
  const std::uint64_t end = static_cast<std::uint64_t>(std::max<std::int64_t>(0, at_us)) *
                            static_cast<std::uint64_t>(sample_rate_) / us_per_s;
  std::array<float, render_chunk_samples> wave;
  std::array<std::int16_t, render_chunk_samples> samples;
  while (samples_rendered_ < end) {
    const auto count = static_cast<std::size_t>(
        std::min<std::uint64_t>(render_chunk_samples, end - samples_rendered_));
    wave_.render(std::span(wave).first(count));
    std::transform(wave.begin(), wave.begin() + count, samples.begin(), to_pcm16);
    samples_rendered_ += count;
    take(std::span(samples).first(count));
  }
}

std::int16_t to_pcm16(float sample) {
  return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace kemu::platform
