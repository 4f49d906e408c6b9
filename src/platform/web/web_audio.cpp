// Live sound in the browser: the same band-limited square wave as every output (SpeakerFeed),
// rendered up to the present whenever the page gets its turn and queued on the page's
// AudioContext, which the first click or key started (the browsers' autoplay rule).
#include "platform/web/web_audio.h"

#include <emscripten.h>

#include <algorithm>
#include <vector>

#include "platform/sound/live_audio.h"
#include "platform/sound/speaker_feed.h"

namespace kemu::platform {

namespace {

// At most this much sound is made up at once after a long stretch without a turn (the
// page was hidden); what lies further back is skipped.
constexpr std::int64_t longest_catch_up_us = 250'000;

}  // namespace

// The page's sample rate, or 0 when it has no sound.
EM_JS(int, kemu_web_sample_rate, (),
      { return Module.kemuSampleRate ? Module.kemuSampleRate() : 0; });

EM_JS(void, kemu_web_sound, (const float* samples, int frames), {
  if (Module.kemuSound) Module.kemuSound(HEAPF32.subarray(samples >> 2, (samples >> 2) + frames));
});

// The open output's state; LiveAudio's device is one of these.
struct WebSpeaker {
  WebSpeaker(const HostClock& host_clock, int rate)
      : clock(host_clock), sample_rate(rate), feed(rate), played_until_us(host_clock.now_us()) {}
  // The frames from played_until_us to the present, queued on the page.
  void play_due();

  const HostClock& clock;
  const int sample_rate;
  SpeakerFeed feed;
  std::int64_t played_until_us;
  std::vector<float> samples;
};

struct LiveAudio::Device : WebSpeaker {
  using WebSpeaker::WebSpeaker;
};

namespace {

WebSpeaker* open_speaker = nullptr;

}  // namespace

void WebSpeaker::play_due() {
  const std::int64_t now_us = clock.now_us();
  played_until_us = std::max(played_until_us, now_us - longest_catch_up_us);
  const std::int64_t frames = (now_us - played_until_us) * sample_rate / 1'000'000;
  if (frames <= 0) return;
  const std::int64_t end_us = played_until_us + frames * 1'000'000 / sample_rate;
  samples.resize(static_cast<std::size_t>(frames));
  feed.render(samples, end_us);
  played_until_us = end_us;
  kemu_web_sound(samples.data(), static_cast<int>(frames));
}

LiveAudio::LiveAudio(const HostClock& clock) {
  const int sample_rate = kemu_web_sample_rate();
  if (sample_rate <= 0) {
    failure_ = "the page has no sound";
    return;
  }
  device_ = std::make_unique<Device>(clock, sample_rate);
  open_speaker = device_.get();
}

LiveAudio::~LiveAudio() {
  if (device_) device_->play_due();
  if (open_speaker == device_.get()) open_speaker = nullptr;
}

bool LiveAudio::opened() const {
  return device_ != nullptr;
}

void LiveAudio::speaker_on(std::uint16_t divisor, std::int64_t at_us) {
  if (device_) device_->feed.push(at_us, divisor);
}

void LiveAudio::speaker_off(std::int64_t at_us) {
  if (device_) device_->feed.push(at_us, std::nullopt);
}

void play_due_web_audio() {
  if (open_speaker) open_speaker->play_due();
}

}  // namespace kemu::platform
