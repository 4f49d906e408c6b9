// Live sound: the speaker played on the machine's sound device through SDL2 audio.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/clock/host_clock.h"

namespace kemu::platform {

// Opens the default sound device (SDL's audio subsystem only, so no display is needed) and
// plays the speaker on it. Speaker changes are placed in the device's buffers at their
// host-clock times, at most one buffer (512 frames) behind, so a tone reaches the device
// within about two buffers. The sound stops when the object goes.
class LiveAudio {
 public:
  // `clock` must be the real clock and outlive the object.
  explicit LiveAudio(const HostClock& clock);
  ~LiveAudio();
  LiveAudio(const LiveAudio&) = delete;
  LiveAudio& operator=(const LiveAudio&) = delete;

  bool opened() const;
  // Why no device opened; empty when one did.
  const std::string& failure() const { return failure_; }

  void speaker_on(std::uint16_t divisor, std::int64_t at_us);
  void speaker_off(std::int64_t at_us);

 private:
  struct Device;
  std::unique_ptr<Device> device_;
  std::string failure_;
};

}  // namespace kemu::platform
