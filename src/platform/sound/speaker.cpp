// The speaker: every call goes to each output at the host-clock time it is made.
#include "platform/sound/speaker.h"

#include <cstdio>

namespace kemu::platform {

Speaker::Speaker(const HostOptions& options, const HostClock& clock, OutputFailures& failures)
    : clock_(clock) {
  if (options.sound_log) log_.emplace(options.sound_log->string(), failures);
  if (options.audio_file) recording_.emplace(options.audio_file->string(), failures);
  if (clock.mode() == ClockMode::real && !options.mute) live_ = std::make_unique<LiveAudio>(clock);
}

void Speaker::on(std::uint16_t divisor) {
  if (finished_) return;
  const std::int64_t now_us = clock_.now_us();
  if (log_) log_->speaker_on(divisor, now_us);
  if (recording_) recording_->speaker_on(divisor, now_us);
  if (show_recording_) show_recording_->speaker_changed(divisor, now_us);
  if (live_) live_->speaker_on(divisor, now_us);
  say_silence_once();
}

void Speaker::off() {
  if (finished_) return;
  const std::int64_t now_us = clock_.now_us();
  if (log_) log_->speaker_off(now_us);
  if (recording_) recording_->speaker_off(now_us);
  if (show_recording_) show_recording_->speaker_changed(std::nullopt, now_us);
  if (live_) live_->speaker_off(now_us);
}

void Speaker::finish() {
  if (finished_) return;
  finished_ = true;
  if (recording_) recording_->finish(clock_.now_us());
  live_.reset();
}

// A device was expected (real clock, not muted) but did not open: the user hears nothing,
// and is told so when the first tone would have sounded.
void Speaker::say_silence_once() {
  if (silence_said_ || !live_ || live_->opened()) return;
  silence_said_ = true;
  std::fprintf(stderr, "kemu: no sound device (%s); the speaker is silent\n",
               live_->failure().c_str());
  std::fflush(stderr);
}

}  // namespace kemu::platform
