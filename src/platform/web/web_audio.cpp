// Live sound in the browser: the same band-limited square wave as every output (SpeakerFeed),
// rendered up to the present whenever the page gets its turn and queued on the page's
// AudioContext, which the first click or key starts (the browsers' autoplay rule), also
// during the run.
#include "platform/web/web_audio.h"

#include <emscripten.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/sound/live_audio.h"
#include "platform/sound/speaker_feed.h"

namespace kemu::platform {

namespace {

// At most this much sound is made up at once after a long stretch without a turn (the
// page was hidden); what lies further back is skipped.
constexpr std::int64_t longest_catch_up_us = 250'000;

}  // namespace

// The page's sample rate: 0 while its sound has not started yet, -1 when it has none.
EM_JS(int, kemu_web_sample_rate, (),
      { return Module.kemuSampleRate ? Module.kemuSampleRate() : -1; });

EM_JS(void, kemu_web_sound, (const float* samples, int frames), {
  if (Module.kemuSound) Module.kemuSound(HEAPF32.subarray(samples >> 2, (samples >> 2) + frames));
});

// The open output's state; LiveAudio's device is one of these. The page's sound may start
// only during the run (at the first click or key): until then the speaker's changes are
// only followed, and then the tone sounding at that moment starts.
struct WebSpeaker {
  explicit WebSpeaker(const HostClock& host_clock) : clock(host_clock) {}
  void change(std::int64_t at_us, std::optional<std::uint16_t> divisor);
  // The frames from played_until_us to the present, queued on the page.
  void play_due();

  const HostClock& clock;
  std::optional<std::uint16_t> sounding;  // the speaker's tone now, if any
  int sample_rate = 0;
  std::optional<SpeakerFeed> feed;  // once the page's sound has started
  std::int64_t played_until_us = 0;
  std::vector<float> samples;

 private:
  // Starts the feed once the page has sound; false while it has none.
  bool start_feed();
};

struct LiveAudio::Device : WebSpeaker {
  using WebSpeaker::WebSpeaker;
};

namespace {

WebSpeaker* open_speaker = nullptr;

}  // namespace

void WebSpeaker::change(std::int64_t at_us, std::optional<std::uint16_t> divisor) {
  sounding = divisor;
  if (feed) feed->push(at_us, divisor);
}

bool WebSpeaker::start_feed() {
  const int rate = kemu_web_sample_rate();
  if (rate <= 0) return false;
  sample_rate = rate;
  feed.emplace(rate);
  played_until_us = clock.now_us();
  if (sounding) feed->push(played_until_us, sounding);
  return true;
}

void WebSpeaker::play_due() {
  if (!feed && !start_feed()) return;
  const std::int64_t now_us = clock.now_us();
  played_until_us = std::max(played_until_us, now_us - longest_catch_up_us);
  const std::int64_t frames = (now_us - played_until_us) * sample_rate / 1'000'000;
  if (frames <= 0) return;
  const std::int64_t end_us = played_until_us + frames * 1'000'000 / sample_rate;
  samples.resize(static_cast<std::size_t>(frames));
  feed->render(samples, end_us);
  played_until_us = end_us;
  kemu_web_sound(samples.data(), static_cast<int>(frames));
}

LiveAudio::LiveAudio(const HostClock& clock) {
  if (kemu_web_sample_rate() < 0) {
    failure_ = "the browser has no WebAudio";
    return;
  }
  device_ = std::make_unique<Device>(clock);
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
  if (device_) device_->change(at_us, divisor);
}

void LiveAudio::speaker_off(std::int64_t at_us) {
  if (device_) device_->change(at_us, std::nullopt);
}

void play_due_web_audio() {
  if (open_speaker) open_speaker->play_due();
}

}  // namespace kemu::platform
