// The choice of recording by the name's extension.
#include "platform/capture/show_recording.h"

#include <cctype>
#include <string>

#include "platform/capture/gif_recorder.h"
#include "platform/capture/video_recorder.h"

namespace kemu::platform {

std::optional<RecordingFormat> recording_format(std::string_view file_name) {
  std::string extension = std::filesystem::path(file_name).extension().string();
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".gif") return RecordingFormat::gif;
  if (extension == ".mp4") return RecordingFormat::mp4;
  if (extension == ".webm") return RecordingFormat::webm;
  if (extension == ".mkv") return RecordingFormat::mkv;
  return std::nullopt;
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
