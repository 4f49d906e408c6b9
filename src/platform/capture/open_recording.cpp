// Opening a recording: the GIF encoder (giflib), or a video through the encoder module.
#include "platform/capture/gif_recorder.h"
#include "platform/capture/show_recording.h"
#include "platform/capture/video_recorder.h"

namespace kemu::platform {

bool recordings_built_in() {
  return true;
}

std::unique_ptr<ShowRecording> open_recording(const std::filesystem::path& path,
                                              const RecordingLook& look, OutputFailures& failures) {
  const RecordingFormat format = recording_format(path.string()).value_or(RecordingFormat::gif);
  if (format == RecordingFormat::gif) return std::make_unique<GifRecorder>(path, look, failures);
  std::string error;
  if (!load_video_encoder(error)) {
    failures.report(path.string(), error);
    return nullptr;
  }
  return std::make_unique<VideoRecorder>(path, format, look, failures);
}

}  // namespace kemu::platform
