/*
 * Queues speaker changes under a mutex and renders them as samples: each render call first moves
 * the changes due by the buffer's end into due_, then switches the wave at each one's frame.
 */
#include "platform/sound/speaker_feed.h"

#include <algorithm>

namespace kemu::platform {

namespace {
constexpr double us_per_s = 1'000'000.0;
}  // namespace

void SpeakerFeed::push(std::int64_t at_us, std::optional<std::uint16_t> divisor) {
  const std::lock_guard lock(mutex_);
  pending_.push_back({at_us, divisor});
}

void SpeakerFeed::render(std::span<float> samples, std::int64_t end_us) {
  const std::size_t frames = samples.size();
  const double start_us = static_cast<double>(end_us) - frames * us_per_s / sample_rate_;
  take_due_changes(end_us);
  std::size_t done = 0;
  for (const Change& change : due_) {
    const double offset = (static_cast<double>(change.at_us) - start_us) * sample_rate_ / us_per_s;
    // At 44100 Hz a change 1000 us after the start lands on frame 44. One from before the start is
    // clamped to done, so the subspan length cannot wrap below zero.
    const auto frame = static_cast<std::size_t>(
        std::clamp(offset, static_cast<double>(done), static_cast<double>(frames)));
    wave_.render(samples.subspan(done, frame - done));
    if (change.divisor)
      wave_.tone_on(*change.divisor);
    else
      wave_.tone_off();
    done = frame;
  }
  wave_.render(samples.subspan(done));
}

void SpeakerFeed::take_due_changes(std::int64_t end_us) {
  due_.clear();
  // Held only while changes are moved, so push never waits for synthesis.
  const std::lock_guard lock(mutex_);
  const auto first_later = std::find_if(pending_.begin(), pending_.end(),
                                        [end_us](const Change& c) { return c.at_us > end_us; });
  due_.assign(pending_.begin(), first_later);
  pending_.erase(pending_.begin(), first_later);
}

}  // namespace kemu::platform
