// What every recording of the show is told, on the one timeline that starts with the
// program: a picture was shown at time t, the speaker changed at time t, the show ended at
// time t. The GIF and the video are encoders behind it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/capture/recording_look.h"
#include "platform/output_files.h"
#include "platform/screen/screen_memory.h"

namespace kemu::platform {

class ShowRecording {
 public:
  virtual ~ShowRecording() = default;

  // The screen shows `screen` from `at_us` (host-clock microseconds since the start) on.
  virtual void show(const ScreenMemory& screen, std::int64_t at_us) = 0;
  // The speaker sounds `divisor` (none: it is off) from `at_us` on. A silent format
  // ignores it.
  virtual void speaker_changed(std::optional<std::uint16_t> /*divisor*/, std::int64_t /*at_us*/) {}
  // The show ends at `at_us`: the last picture lasts until then; later calls do nothing.
  virtual void finish(std::int64_t at_us) = 0;
};

enum class RecordingFormat { gif, mp4, webm, mkv };

// The format an extension (.gif, .mp4, .webm, .mkv, in any letter case) names.
std::optional<RecordingFormat> recording_format(std::string_view file_name);

// Whether this build can record (open_recording.cpp: giflib and the video module).
bool recordings_built_in();

// Opens the recording of the format its name says; a failure to open or write it is an
// output failure.
std::unique_ptr<ShowRecording> open_recording(const std::filesystem::path& path,
                                              const RecordingLook& look, OutputFailures& failures);

}  // namespace kemu::platform
