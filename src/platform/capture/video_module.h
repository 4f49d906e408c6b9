// The door between kemu and its video encoder, a module of its own (kemu-video.so) that
// links FFmpeg's libraries: kemu opens it only when a video is recorded, so every other run
// starts without loading them. Plain C types only: the two sides need not share a C++
// runtime.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct KemuVideo;

enum KemuVideoContainer { kemu_video_mp4, kemu_video_webm, kemu_video_mkv };

struct KemuVideoSettings {
  const char* path;
  KemuVideoContainer container;
  int width_px;
  int height_px;
  int sample_rate;  // of the sound handed in: mono, 16-bit
};

// Every call but close leaves the video failed when it fails; `error` then says why, and
// later calls do nothing.
struct KemuVideoInterface {
  // Never null; a video that cannot be opened is failed.
  KemuVideo* (*open)(const KemuVideoSettings* settings);
  // The picture (width x height RGB triples, row by row) is shown from `at_us` on.
  void (*picture)(KemuVideo* video, const std::uint8_t* rgb, std::int64_t at_us);
  // The next `count` samples of the sound, which starts at time 0.
  void (*sound)(KemuVideo* video, const std::int16_t* samples, std::size_t count);
  // The show ends at `at_us`: the last picture lasts until then, and the file is completed.
  void (*finish)(KemuVideo* video, std::int64_t at_us);
  // Why the video failed, or null.
  const char* (*error)(const KemuVideo* video);
  void (*close)(KemuVideo* video);
};

// The module's one exported symbol.
const KemuVideoInterface* kemu_video_interface();
}
