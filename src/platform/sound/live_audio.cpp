// Live sound through SDL2. The device's callback runs on SDL's audio thread: it renders the
// speaker feed up to the host clock's present and converts the samples to the format the
// device granted.
#include "platform/sound/live_audio.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/sound/speaker_feed.h"
#include "platform/system/host_signals.h"
#include "platform/window/sdl_library.h"

namespace kemu::platform {

namespace {

constexpr int wanted_sample_rate = 44100;
constexpr Uint16 buffer_frames = 512;

// One sample in the device's format: any size, signed or unsigned, integer or float, either
// byte order.
void store_sample(Uint8* out, float value, SDL_AudioFormat format) {
  const int bytes = SDL_AUDIO_BITSIZE(format) / 8;
  std::uint32_t bits = 0;
  if (SDL_AUDIO_ISFLOAT(format)) {
    std::memcpy(&bits, &value, sizeof bits);
  } else {
    const double full_scale = static_cast<double>(1u << (SDL_AUDIO_BITSIZE(format) - 1)) - 1.0;
    auto level =
        static_cast<std::int64_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * full_scale));
    if (!SDL_AUDIO_ISSIGNED(format)) level += static_cast<std::int64_t>(full_scale) + 1;
    bits = static_cast<std::uint32_t>(level);
  }
  for (int i = 0; i < bytes; ++i) {
    const int shift = SDL_AUDIO_ISBIGENDIAN(format) ? (bytes - 1 - i) * 8 : i * 8;
    out[i] = static_cast<Uint8>(bits >> shift);
  }
}

// Sound libraries print their own complaints on standard error when no device is there (ALSA
// without a card); kemu says the failure once in its own words instead.
class StandardErrorQuiet {
 public:
  StandardErrorQuiet() : saved_(dup(STDERR_FILENO)) {
    const int null_device = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null_device >= 0) dup2(null_device, STDERR_FILENO);
    if (null_device >= 0) close(null_device);
  }
  ~StandardErrorQuiet() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  StandardErrorQuiet(const StandardErrorQuiet&) = delete;
  StandardErrorQuiet& operator=(const StandardErrorQuiet&) = delete;

 private:
  int saved_;
};

}  // namespace

struct LiveAudio::Device {
  explicit Device(const HostClock& host_clock) : clock(host_clock) {}

  static void SDLCALL fill_callback(void* self, Uint8* stream, int length) {
    static_cast<Device*>(self)->fill(stream, length);
  }

  // The buffer covers the host time just gone by.
  void fill(Uint8* stream, int length) {
    const int frame_bytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
    samples.resize(static_cast<std::size_t>(length / frame_bytes));
    feed->render(samples, clock.now_us());
    store(stream, frame_bytes);
  }

  void store(Uint8* stream, int frame_bytes) {
    const int sample_bytes = SDL_AUDIO_BITSIZE(spec.format) / 8;
    for (std::size_t frame = 0; frame < samples.size(); ++frame) {
      for (int channel = 0; channel < spec.channels; ++channel)
        store_sample(stream + frame * frame_bytes + channel * sample_bytes, samples[frame],
                     spec.format);
    }
  }

  const HostClock& clock;
  SDL_AudioDeviceID id = 0;
  SDL_AudioSpec spec{};
  std::unique_ptr<SpeakerFeed> feed;
  std::vector<float> samples;  // the audio thread's own
};

LiveAudio::LiveAudio(const HostClock& clock) {
  if (!load_sdl_library(failure_)) return;
  const StandardErrorQuiet quiet;
  const HostSignalsBlocked blocked;
  // The host catches SIGINT itself; SDL must not take it over.
  sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    failure_ = sdl().SDL_GetError();
    return;
  }
  auto device = std::make_unique<Device>(clock);
  SDL_AudioSpec wanted{};
  wanted.freq = wanted_sample_rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = buffer_frames;
  wanted.callback = Device::fill_callback;
  wanted.userdata = device.get();
  device->id =
      sdl().SDL_OpenAudioDevice(nullptr, 0, &wanted, &device->spec,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_FORMAT_CHANGE |
                                    SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device->id == 0) {
    failure_ = sdl().SDL_GetError();
    sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  device->feed = std::make_unique<SpeakerFeed>(device->spec.freq);
  device->samples.reserve(device->spec.samples);
  device_ = std::move(device);
  sdl().SDL_PauseAudioDevice(device_->id, 0);
}

LiveAudio::~LiveAudio() {
  if (!device_) return;
  sdl().SDL_CloseAudioDevice(device_->id);
  sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool LiveAudio::opened() const {
  return device_ != nullptr;
}

void LiveAudio::speaker_on(std::uint16_t divisor, std::int64_t at_us) {
  if (device_) device_->feed->push(at_us, divisor);
}

void LiveAudio::speaker_off(std::int64_t at_us) {
  if (device_) device_->feed->push(at_us, std::nullopt);
}

}  // namespace kemu::platform
