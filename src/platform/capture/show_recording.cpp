// The choice of recording by the name's extension.
#include "platform/capture/show_recording.h"

#include <cctype>
#include <string>

namespace kemu::platform {

// Picks the recording format from a name's extension in lower case, and gives nothing for an
// extension it does not know.
std::optional<RecordingFormat> recording_format(std::string_view file_name) {
  // A bare ".gif" has no extension here: its leading dot belongs to the stem.
  std::string extension = std::filesystem::path(file_name).extension().string();
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".gif") return RecordingFormat::gif;
  if (extension == ".mp4") return RecordingFormat::mp4;
  if (extension == ".webm") return RecordingFormat::webm;
  if (extension == ".mkv") return RecordingFormat::mkv;
  return std::nullopt;
}

}  // namespace kemu::platform
