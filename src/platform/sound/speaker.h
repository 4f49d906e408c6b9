// The PC speaker of the headless backend: one synthesizer design behind every output: the
// live sound device, the sound log and the WAV recording.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/capture/show_recording.h"
#include "platform/clock/host_clock.h"
#include "platform/options/host_options.h"
#include "platform/output_files.h"
#include "platform/sound/live_audio.h"
#include "platform/sound/speaker_outputs.h"

namespace kemu::platform {

class Speaker {
 public:
  // Live sound only on the real clock and without --mute; the files as the options name them.
  Speaker(const HostOptions& options, const HostClock& clock, OutputFailures& failures);

  // The recording of the show hears the speaker too, from now on.
  void tell(ShowRecording* recording) { show_recording_ = recording; }

  void on(std::uint16_t divisor);
  void off();
  // The program ends: the live sound stops and the recording ends here, complete; a tone
  // still sounding gets no entry in the log.
  void finish();

 private:
  void say_silence_once();

  const HostClock& clock_;
  std::optional<SoundLog> log_;
  std::optional<WavRecorder> recording_;
  std::unique_ptr<LiveAudio> live_;
  ShowRecording* show_recording_ = nullptr;
  bool silence_said_ = false;
  bool finished_ = false;
};

}  // namespace kemu::platform
