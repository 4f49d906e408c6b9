// Records what the screen shows as an animated GIF: one image for every change of the
// picture, lasting until the next change (identical pictures in a row make one longer
// frame), timed by the host clock, so a virtual-clock run records its real timing at once.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/output_files.h"
#include "platform/screen/palette.h"
#include "platform/screen/screen_memory.h"

struct GifFileType;

namespace kemu::platform {

class GifRecorder {
 public:
  // Opens the file at once; a failure to open or write it is an output failure.
  GifRecorder(std::filesystem::path path, const Palette& palette, OutputFailures& failures);
  // Finishes the file as if `finish` were called at the last frame's start plus 1/100 s.
  ~GifRecorder();
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;

  // The screen shows `screen` from `at_us` (host-clock microseconds) on.
  void show(const ScreenMemory& screen, std::int64_t at_us);
  // True once a picture has been shown.
  bool has_frames() const { return has_pending_; }
  // Ends the recording at `at_us`: the last frame lasts until then; later calls do nothing.
  void finish(std::int64_t at_us);

 private:
  std::int64_t delay_until(std::int64_t end_cs) const;
  // The pending picture, lasting `delay_cs`.
  void write_frame(std::int64_t delay_cs);
  void fail();

  std::filesystem::path path_;
  OutputFailures& failures_;
  GifFileType* gif_ = nullptr;
  ScreenMemory pending_{};
  std::int64_t pending_start_cs_ = 0;
  bool has_pending_ = false;
};

}  // namespace kemu::platform
