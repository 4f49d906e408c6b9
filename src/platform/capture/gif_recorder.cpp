// The GIF recording, written with giflib as the frames come: a frame is written once the
// picture after the next one shows that it lasted long enough to be seen.
#include "platform/capture/gif_recorder.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace kemu::platform {

namespace {

constexpr std::int64_t us_per_cs = 10'000;
// Browsers and ffmpeg play a delay below 2/100 s as 10/100 s: no frame is shorter.
constexpr std::int64_t shortest_delay_cs = 2;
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

bool put_delay(GifFileType* gif, int delay_cs) {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = delay_cs;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[graphics_control_size];
  EGifGCBToExtension(&control, extension);
  return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, graphics_control_size, extension) !=
         GIF_ERROR;
}

}  // namespace

GifRecorder::GifRecorder(std::filesystem::path path, const RecordingLook& look,
                         OutputFailures& failures)
    : path_(std::move(path)), failures_(failures), size_(recorded_size(look)) {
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
  const GifColorType colours[] = {gif_colour(look.palette.clear), gif_colour(look.palette.set)};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  const bool started =
      map && EGifPutScreenDesc(gif_, size_.width_px, size_.height_px, 1, 0, map) != GIF_ERROR;
  GifFreeMapObject(map);
  if (!started || !put_loop_extension(gif_)) fail();
}

GifRecorder::~GifRecorder() {
  finish(pending_ ? (pending_->start_cs + shortest_delay_cs) * us_per_cs : 0);
}

// A picture shown for less than the shortest delay is never seen: the next one takes its
// place from its start.
void GifRecorder::show(const ScreenMemory& screen, std::int64_t at_us) {
  if (!gif_ || (pending_ && screen == pending_->picture)) return;
  const std::int64_t start_cs = centiseconds(at_us);
  if (!pending_) {
    pending_ = Frame{screen, start_cs};
  } else if (start_cs - pending_->start_cs < shortest_delay_cs) {
    pending_->picture = screen;
  } else {
    settle_pending(start_cs - pending_->start_cs);
    pending_ = Frame{screen, start_cs};
  }
}

// A last picture too short to be seen lengthens the one before.
void GifRecorder::finish(std::int64_t at_us) {
  if (!gif_) return;
  if (pending_) {
    const std::int64_t delay_cs = centiseconds(at_us) - pending_->start_cs;
    if (delay_cs < shortest_delay_cs && held_)
      held_delay_cs_ += std::max<std::int64_t>(0, delay_cs);
    else
      settle_pending(std::max(delay_cs, shortest_delay_cs));
    pending_.reset();
  }
  write_held();
  int error = 0;
  if (gif_ && EGifCloseFile(gif_, &error) == GIF_ERROR)
    failures_.report(path_.string(), GifErrorString(error));
  gif_ = nullptr;
}

// The same picture as the one held back (a short one between them merged away) makes it
// longer.
void GifRecorder::settle_pending(std::int64_t delay_cs) {
  if (held_ && held_->picture == pending_->picture) {
    held_delay_cs_ += delay_cs;
    return;
  }
  write_held();
  held_ = pending_;
  held_delay_cs_ = delay_cs;
}

void GifRecorder::write_held() {
  if (!held_) return;
  for (std::int64_t left_cs = held_delay_cs_; gif_ && left_cs > 0;) {
    const int part_cs = static_cast<int>(std::min<std::int64_t>(left_cs, longest_delay_cs));
    write_image(held_->picture, part_cs);
    left_cs -= part_cs;
  }
  held_.reset();
}

void GifRecorder::write_image(const ScreenMemory& picture, int delay_cs) {
  std::vector<GifPixelType> pixels(static_cast<std::size_t>(size_.width_px) * size_.height_px);
  scale_screen(picture, size_, pixels);
  bool written =
      put_delay(gif_, delay_cs) &&
      EGifPutImageDesc(gif_, 0, 0, size_.width_px, size_.height_px, false, nullptr) != GIF_ERROR;
  for (int row = 0; written && row < size_.height_px; ++row)
    written = EGifPutLine(gif_, pixels.data() + static_cast<std::size_t>(row) * size_.width_px,
                          size_.width_px) != GIF_ERROR;
  if (!written) fail();
}

// Says why the file cannot be written and gives it up; what was written stays as it is.
void GifRecorder::fail() {
  failures_.report(path_.string(), GifErrorString(gif_->Error));
  int error = 0;
  EGifCloseFile(gif_, &error);
  gif_ = nullptr;
}

}  // namespace kemu::platform
