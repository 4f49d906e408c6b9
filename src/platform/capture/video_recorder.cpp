// The video recording: the pictures in the recording's look as RGB, the speaker rendered as
// for the WAV, both handed to the encoder module in the order of their times.
#include "platform/capture/video_recorder.h"

#include <dlfcn.h>

#include <algorithm>
#include <optional>

namespace kemu::platform {

namespace {

// Loads the encoder module and feeds it the show as RGB pictures and speaker samples.
// load_video_encoder has to succeed before a VideoRecorder is built, because the recorder calls
// the encoder through the interface found there. A new picture, a speaker change and the end first
// render the sound up to their own time, which keeps sound and pictures in step. going looks up
// the encoder's failure after these calls and reports it.
constexpr const char* module_name = "kemu-video.so";
constexpr int video_sample_rate = 44100;

// Null until open_module succeeds; the VideoRecorder constructor dereferences it.
const KemuVideoInterface* encoder_interface = nullptr;

// Beside the program (the build tree), else where it is installed: PREFIX/lib/kemu beside
// PREFIX/bin, the last place.
std::vector<std::filesystem::path> module_places() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path directory = program.parent_path();
  return {directory / module_name, (directory / "../lib/kemu" / module_name).lexically_normal()};
}

// What to install when no place holds the module: the Debian package splits it off, so
// that kemu alone does not pull in FFmpeg's libraries.
std::string module_missing(const std::vector<std::filesystem::path>& places) {
  std::string message =
      std::string(module_name) + " is not installed: install the package kemu-video";
  if (!places.empty())
    message += ", or put a build's " + std::string(module_name) + " in " +
               places.back().parent_path().string();
  return message;
}

// The reason loading failed, or nothing when it succeeded.
std::optional<std::string> open_module() {
  const std::vector<std::filesystem::path> places = module_places();
  std::string failure = module_missing(places);
  for (const std::filesystem::path& place : places) {
    // RTLD_NOW resolves the functions while loading, so a library that lacks one fails here and
    // not in mid-recording.
    void* handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* reason = dlerror();
      // The loader's reason is kept only for a module that is there but does not load; otherwise
      // the advice to install it stands.
      if (std::filesystem::exists(place)) failure = reason;
      continue;
    }
    using InterfaceGetter = const KemuVideoInterface* (*)();
    const auto get = reinterpret_cast<InterfaceGetter>(dlsym(handle, "kemu_video_interface"));
    if (get) {
      // The handle stays open, as the interface belongs to the module.
      encoder_interface = get();
      return std::nullopt;
    }
    failure = place.string() + " is no video encoder";
  }
  return "video needs FFmpeg's libraries (" + failure + ")";
}

KemuVideoContainer container_of(RecordingFormat format) {
  switch (format) {
    case RecordingFormat::webm:
      return kemu_video_webm;
    case RecordingFormat::mkv:
      return kemu_video_mkv;
    default:
      return kemu_video_mp4;
  }
}

}  // namespace

bool load_video_encoder(std::string& error) {
  // The static runs open_module once, so a failure is kept as well and not tried again.
  static const std::optional<std::string> failure = open_module();
  if (failure) error = *failure;
  return !failure;
}

// Members are initialised in declared order: the size sets the pixel buffer's length, and that
// sets the RGB buffer's, 614,400 and 1,843,200 bytes for 1280 x 480.
VideoRecorder::VideoRecorder(const std::filesystem::path& path, RecordingFormat format,
                             const RecordingLook& look, OutputFailures& failures)
    : file_name_(path.string()),
      failures_(failures),
      encoder_(*encoder_interface),
      look_(look),
      size_(recorded_size(look)),
      track_(video_sample_rate),
      pixels_(static_cast<std::size_t>(size_.width_px) * size_.height_px),
      rgb_(3 * pixels_.size()) {
  const KemuVideoSettings settings{file_name_.c_str(), container_of(format), size_.width_px,
                                   size_.height_px, video_sample_rate};
  video_ = encoder_.open(&settings);
  going();
}

VideoRecorder::~VideoRecorder() {
  finish(latest_us_);
  encoder_.close(video_);
}

void VideoRecorder::show(const ScreenMemory& screen, std::int64_t at_us) {
  // `shown_` starts out all zero, so without `has_shown_` a blank first picture would pass for a
  // repeat.
  if (has_shown_ && screen == shown_) return;
  sound_until(at_us);
  shown_ = screen;
  has_shown_ = true;
  scale_screen(screen, size_, pixels_);
  const Rgb colours[] = {look_.palette.clear, look_.palette.set};
  for (std::size_t i = 0; i < pixels_.size(); ++i) {
    const Rgb& colour = colours[pixels_[i]];
    rgb_[3 * i] = colour.red;
    rgb_[3 * i + 1] = colour.green;
    rgb_[3 * i + 2] = colour.blue;
  }
  encoder_.picture(video_, rgb_.data(), at_us);
  going();
}

void VideoRecorder::speaker_changed(std::optional<std::uint16_t> divisor, std::int64_t at_us) {
  // The old tone is rendered up to the change before the track switches; the other way round, the
  // new one would sound too early.
  sound_until(at_us);
  if (divisor)
    track_.tone_on(*divisor);
  else
    track_.tone_off();
}

void VideoRecorder::finish(std::int64_t at_us) {
  sound_until(at_us);
  encoder_.finish(video_, at_us);
  going();
}

void VideoRecorder::sound_until(std::int64_t at_us) {
  // The destructor ends the show at this time, so an earlier `at_us` must not move it back.
  latest_us_ = std::max(latest_us_, at_us);
  track_.render_until(at_us, [this](std::span<const std::int16_t> samples) {
    encoder_.sound(video_, samples.data(), samples.size());
  });
  going();
}

bool VideoRecorder::going() {
  const char* error = encoder_.error(video_);
  if (error) failures_.report(file_name_, error);
  return !error;
}

}  // namespace kemu::platform
