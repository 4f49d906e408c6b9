// What a build without the media libraries (KEMU_MINIMAL) has in their place: no PNG encoder,
// no recordings, and --import reads BMP pictures only. The host options refuse what needs them
// before a run starts, so these only answer that they are not there.
#include <string>

#include "platform/capture/screenshot.h"
#include "platform/capture/show_recording.h"
#include "platform/capture/video_recorder.h"
#include "platform/import/picture.h"

namespace kemu::platform {

bool png_encoder_built_in() {
  return false;
}
std::string encode_png(const ScreenMemory&) {
  return {};
}
std::string encode_grey_png(int, int, std::span<const std::uint8_t>) {
  return {};
}

bool recordings_built_in() {
  return false;
}
bool load_video_encoder(std::string& error) {
  error = "kemu is built without recordings";
  return false;
}
std::unique_ptr<ShowRecording> open_recording(const std::filesystem::path&, const RecordingLook&,
                                              OutputFailures&) {
  return nullptr;
}

namespace import {

PictureRead read_png(std::string_view) {
  return {.picture = std::nullopt, .error = "kemu is built without PNG"};
}
PictureRead read_jpeg(std::string_view) {
  return {.picture = std::nullopt, .error = "kemu is built without JPEG"};
}
PictureRead read_gif(std::string_view) {
  return {.picture = std::nullopt, .error = "kemu is built without GIF"};
}

}  // namespace import

}  // namespace kemu::platform
