// Records what the screen shows as an animated GIF: one image for every change of the
// picture, lasting until the next change (identical pictures in a row make one longer
// frame), timed by the host clock from the program's start, so a virtual-clock run records
// its real timing at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/capture/show_recording.h"

struct GifFileType;

namespace kemu::platform {

class GifRecorder : public ShowRecording {
 public:
  // Opens the file at once; a failure to open or write it is an output failure.
  GifRecorder(std::filesystem::path path, const RecordingLook& look, OutputFailures& failures);
  // Finishes the file as if `finish` were called as the last picture's shortest delay ends.
  ~GifRecorder() override;
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;

  void show(const ScreenMemory& screen, std::int64_t at_us) override;
  // Delays count in hundredths of a second: the last frame ends at `at_us` rounded to one.
  void finish(std::int64_t at_us) override;

 private:
  struct Frame {
    ScreenMemory picture;
    std::int64_t start_cs = 0;
  };

  // The pending picture lasted `delay_cs`: it becomes the frame held back, or lengthens it.
  void settle_pending(std::int64_t delay_cs);
  void write_held();
  void write_image(const ScreenMemory& picture, int delay_cs);
  void fail();

  std::filesystem::path path_;
  OutputFailures& failures_;
  PictureSize size_;
  GifFileType* gif_ = nullptr;
  // The picture on the screen now, since its start.
  std::optional<Frame> pending_;
  // The picture before it, its delay known, not yet written: a last picture too short to
  // be seen still merges into it.
  std::optional<Frame> held_;
  std::int64_t held_delay_cs_ = 0;
};

}  // namespace kemu::platform
