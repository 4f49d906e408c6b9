// The GIF recording, written with giflib as the frames come: a frame is written once the
// next change (or the end) tells how long it lasted.
#include "platform/capture/gif_recorder.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace kemu::platform {

namespace {

constexpr std::int64_t us_per_cs = 10'000;
// A frame longer than a GIF delay can say is written as several.
constexpr int longest_delay_cs = 65'535;
constexpr int graphics_control_size = 4;

std::int64_t centiseconds(std::int64_t at_us) {
  return (at_us + us_per_cs / 2) / us_per_cs;
}

// "NETSCAPE2.0" with a loop count of 0: the presentation repeats, as slide shows do.
bool put_loop_extension(GifFileType* gif) {
  static const unsigned char application[] = "NETSCAPE2.0";
  static const unsigned char loop_forever[] = {1, 0, 0};
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
         EGifPutExtensionBlock(gif, 11, application) != GIF_ERROR &&
         EGifPutExtensionBlock(gif, 3, loop_forever) != GIF_ERROR &&
         EGifPutExtensionTrailer(gif) != GIF_ERROR;
}

GifColorType gif_colour(const Rgb& colour) {
  return {colour.red, colour.green, colour.blue};
}

}  // namespace

GifRecorder::GifRecorder(std::filesystem::path path, const Palette& palette,
                         OutputFailures& failures)
    : path_(std::move(path)), failures_(failures) {
  // Opened here rather than by giflib, which would make the file readable by its owner
  // alone: a recording is meant to be shown.
  const int descriptor = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    failures_.report_errno(path_.string());
    return;
  }
  int error = 0;
  gif_ = EGifOpenFileHandle(descriptor, &error);
  if (!gif_) {
    close(descriptor);
    failures_.report(path_.string(), GifErrorString(error));
    return;
  }
  EGifSetGifVersion(gif_, true);
  const GifColorType colours[] = {gif_colour(palette.clear), gif_colour(palette.set)};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  const bool started =
      map && EGifPutScreenDesc(gif_, screen_width_px, screen_height_px, 1, 0, map) != GIF_ERROR;
  GifFreeMapObject(map);
  if (!started || !put_loop_extension(gif_)) fail();
}

GifRecorder::~GifRecorder() {
  finish((pending_start_cs_ + 1) * us_per_cs);
}

void GifRecorder::show(const ScreenMemory& screen, std::int64_t at_us) {
  if (!gif_ || (has_pending_ && screen == pending_)) return;
  const std::int64_t start_cs = centiseconds(at_us);
  // A picture shown for less than 1/100 s is never seen: the new one takes its place.
  if (has_pending_ && start_cs > pending_start_cs_) write_frame(delay_until(start_cs));
  if (!has_pending_ || start_cs > pending_start_cs_) pending_start_cs_ = start_cs;
  pending_ = screen;
  has_pending_ = true;
}

void GifRecorder::finish(std::int64_t at_us) {
  if (!gif_) return;
  if (has_pending_) {
    write_frame(delay_until(std::max(centiseconds(at_us), pending_start_cs_ + 1)));
  }
  int error = 0;
  if (EGifCloseFile(gif_, &error) == GIF_ERROR)
    failures_.report(path_.string(), GifErrorString(error));
  gif_ = nullptr;
}

std::int64_t GifRecorder::delay_until(std::int64_t end_cs) const {
  return end_cs - pending_start_cs_;
}

void GifRecorder::write_frame(std::int64_t delay_cs) {
  GifPixelType line[screen_width_px];
  while (gif_ && delay_cs > 0) {
    const int part_cs = static_cast<int>(std::min<std::int64_t>(delay_cs, longest_delay_cs));
    delay_cs -= part_cs;
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = part_cs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[graphics_control_size];
    EGifGCBToExtension(&control, extension);
    bool written = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, graphics_control_size,
                                    extension) != GIF_ERROR &&
                   EGifPutImageDesc(gif_, 0, 0, screen_width_px, screen_height_px, false,
                                    nullptr) != GIF_ERROR;
    for (int row = 0; written && row < screen_height_px; ++row) {
      for (int x = 0; x < screen_width_px; ++x)
        line[x] = (pending_[screen_offset(x / 8, row)] >> (7 - x % 8)) & 1;
      written = EGifPutLine(gif_, line, screen_width_px) != GIF_ERROR;
    }
    if (!written) fail();
  }
}

// Says why the file cannot be written and gives it up; what was written stays as it is.
void GifRecorder::fail() {
  failures_.report(path_.string(), GifErrorString(gif_->Error));
  int error = 0;
  EGifCloseFile(gif_, &error);
  gif_ = nullptr;
}

}  // namespace kemu::platform
