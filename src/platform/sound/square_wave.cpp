// The band-limited square wave: one wave table per number of harmonics, built on first use.
#include "platform/sound/square_wave.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kemu::platform {

namespace {

constexpr std::size_t table_size = 4096;
constexpr double fade_s = 0.0005;
// The level of the speaker in the output; the band-limited wave overshoots 1 by about 18 %.
constexpr float speaker_level = 0.3f;

double tone_frequency_hz(std::uint16_t divisor) {
  return timer_frequency_hz / (divisor == 0 ? 65536.0 : static_cast<double>(divisor));
}

// The odd harmonics 1, 3, ... 2n - 1 that stay below half the sample rate.
int harmonics_below_nyquist(double frequency_hz, int sample_rate) {
  const double nyquist_hz = sample_rate / 2.0;
  return static_cast<int>(std::floor((nyquist_hz / frequency_hz + 1.0) / 2.0));
}

}  // namespace

SquareWave::SquareWave(int sample_rate)
    : sample_rate_(sample_rate),
      gain_step_(1.0f / std::max(1.0f, static_cast<float>(sample_rate * fade_s))) {}

void SquareWave::tone_on(std::uint16_t divisor) {
  const double frequency_hz = tone_frequency_hz(divisor);
  step_ = frequency_hz / sample_rate_;
  const int harmonics = harmonics_below_nyquist(frequency_hz, sample_rate_);
  table_ = harmonics > 0 ? &table_for(harmonics) : nullptr;
  on_ = true;
}

void SquareWave::tone_off() {
  on_ = false;
}

void SquareWave::render(std::span<float> samples) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (silent()) {
      std::fill(samples.begin() + static_cast<std::ptrdiff_t>(i), samples.end(), 0.0f);
      return;
    }
    samples[i] = next_sample();
  }
}

float SquareWave::next_sample() {
  gain_ = on_ ? std::min(1.0f, gain_ + gain_step_) : std::max(0.0f, gain_ - gain_step_);
  float value = 0.0f;
  if (table_) {
    const double position = phase_ * table_size;
    const auto index = static_cast<std::size_t>(position);
    const auto fraction = static_cast<float>(position - static_cast<double>(index));
    value = (*table_)[index] + ((*table_)[index + 1] - (*table_)[index]) * fraction;
  }
  phase_ += step_;
  phase_ -= std::floor(phase_);
  // A tone that starts after silence starts its period afresh, as the timer does.
  if (silent()) phase_ = 0.0;
  return value * gain_ * speaker_level;
}

// The Fourier series of a square wave, 4/pi * sum of sin((2k - 1) x) / (2k - 1), with each
// odd harmonic reached from the one before by a rotation of 2x.
const std::vector<float>& SquareWave::table_for(int harmonics) {
  auto [entry, added] = tables_.try_emplace(harmonics);
  std::vector<float>& table = entry->second;
  if (!added) return table;
  table.resize(table_size + 1);
  for (std::size_t i = 0; i < table_size; ++i) {
    const double x = 2.0 * std::numbers::pi * static_cast<double>(i) / table_size;
    const double sin_2x = std::sin(2.0 * x);
    const double cos_2x = std::cos(2.0 * x);
    double sine = std::sin(x);
    double cosine = std::cos(x);
    double sum = sine;
    for (int k = 2; k <= harmonics; ++k) {
      const double next_sine = sine * cos_2x + cosine * sin_2x;
      cosine = cosine * cos_2x - sine * sin_2x;
      sine = next_sine;
      sum += sine / (2 * k - 1);
    }
    table[i] = static_cast<float>(4.0 / std::numbers::pi * sum);
  }
  table[table_size] = table[0];
  return table;
}

}  // namespace kemu::platform
