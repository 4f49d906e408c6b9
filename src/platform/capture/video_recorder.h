// Records the show as a video with the speaker's sound (MP4, WebM or Matroska) through the
// video encoder module, which kemu loads only for this.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/capture/show_recording.h"
#include "platform/capture/video_module.h"
#include "platform/sound/speaker_track.h"

namespace kemu::platform {

// Loads the encoder module on the first call (later calls give the same answer); false, with
// the reason in `error`, when it or FFmpeg's libraries cannot be loaded.
bool load_video_encoder(std::string& error);

class VideoRecorder : public ShowRecording {
 public:
  // Only after load_video_encoder succeeded. A file that cannot be written is an output
  // failure.
  VideoRecorder(const std::filesystem::path& path, RecordingFormat format,
                const RecordingLook& look, OutputFailures& failures);
  // Finishes the file as if `finish` were called when the last picture or sound came.
  ~VideoRecorder() override;
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;

  void show(const ScreenMemory& screen, std::int64_t at_us) override;
  void speaker_changed(std::optional<std::uint16_t> divisor, std::int64_t at_us) override;
  void finish(std::int64_t at_us) override;

 private:
  void sound_until(std::int64_t at_us);
  // Says the encoder's failure, once; true while there is none.
  bool going();

  std::string file_name_;
  OutputFailures& failures_;
  const KemuVideoInterface& encoder_;
  KemuVideo* video_ = nullptr;
  RecordingLook look_;
  PictureSize size_;
  SpeakerTrack track_;
  ScreenMemory shown_{};
  bool has_shown_ = false;
  std::int64_t latest_us_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::vector<std::uint8_t> rgb_;
};

}  // namespace kemu::platform
