// The speaker's changes on their way to a sound device that pulls its buffers on a thread
// of its own.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/sound/square_wave.h"

namespace kemu::platform {

// Speaker changes are pushed with their host-clock times; each buffer the device asks for
// covers the host time just gone by, and every change due in it starts at its own frame. A
// change older than the buffer (the device came late) starts at the buffer's first frame, so
// nothing is lost; a change later than the buffer's end waits for the next one.
class SpeakerFeed {
 public:
  explicit SpeakerFeed(int sample_rate) : sample_rate_(sample_rate), wave_(sample_rate) {}

  // Any thread. `divisor` none: off.
  void push(std::int64_t at_us, std::optional<std::uint16_t> divisor);
  // The device's thread: the samples.size() frames that end at host time `end_us`.
  void render(std::span<float> samples, std::int64_t end_us);

 private:
  struct Change {
    std::int64_t at_us;
    std::optional<std::uint16_t> divisor;
  };

  void take_due_changes(std::int64_t end_us);

  const int sample_rate_;
  std::mutex mutex_;
  std::vector<Change> pending_;  // guarded by mutex_
  std::vector<Change> due_;      // the device thread's own
  SquareWave wave_;              // the device thread's own
};

}  // namespace kemu::platform
