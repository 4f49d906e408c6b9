// A build without the media libraries (KEMU_MINIMAL) has no live sound; the sound log and
// the WAV recording are still written.
#include "platform/sound/live_audio.h"

namespace kemu::platform {

struct LiveAudio::Device {};

LiveAudio::LiveAudio(const HostClock&) : failure_("kemu is built without live sound") {}
LiveAudio::~LiveAudio() = default;
bool LiveAudio::opened() const {
  return false;
}
void LiveAudio::speaker_on(std::uint16_t, std::int64_t) {}
void LiveAudio::speaker_off(std::int64_t) {}

}  // namespace kemu::platform
