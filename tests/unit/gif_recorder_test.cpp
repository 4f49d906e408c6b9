// The GIF recording: one frame for every change of the picture, each lasting until the next
// change and at least 2/100 s, in the recording's size, read back with giflib.
#include "platform/capture/gif_recorder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace kemu::platform {
namespace {

// Each test feeds screen memories with microsecond times to a recorder, finishes it, and reads the
// file back into this struct to compare size, delays and pixels. The recorder lives in an inner
// block, so it is destroyed before the file is opened for reading. Delays come back in hundredths
// of a second, so 1'000'000 us reads as 100. Pictures hold one palette index per pixel, row after
// row, with 1 for a lit pixel and 0 for the background.
struct ReadBack {
  int width_px = 0;
  int height_px = 0;
  std::vector<int> delays_cs;
  std::vector<std::vector<GifByteType>> pictures;
};

ReadBack read_gif(const std::filesystem::path& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  EXPECT_NE(nullptr, gif);
  ReadBack result;
  // The failed expectation above does not stop the test, so an empty result is returned; the tests
  // that index pictures assert their number first.
  if (!gif) return result;
  EXPECT_EQ(GIF_OK, DGifSlurp(gif));
  result.width_px = gif->SWidth;
  result.height_px = gif->SHeight;
  for (int i = 0; i < gif->ImageCount; ++i) {
    // Zeroed, so an image without a control block reads as delay 0 and fails the comparison of
    // delays.
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    result.delays_cs.push_back(control.DelayTime);
    const SavedImage& image = gif->SavedImages[i];
    // The pixels belong to giflib and are freed by DGifCloseFile, so they are copied before the
    // close.
    result.pictures.emplace_back(image.RasterBits,
                                 image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height);
  }
  DGifCloseFile(gif, &error);
  return result;
}

class GifRecording : public ::testing::Test {
 protected:
  // A file of each test's own: ctest runs the tests side by side.
  std::filesystem::path path_ =
      std::filesystem::temp_directory_path() /
      ("kemu_gif_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
       ".gif");
  // Shared with the recorder, which reports write errors here; tests ask it after the recorder is
  // gone.
  OutputFailures failures_;
  // The screen's own pixels, one for one.
  RecordingLook look_{1, PixelAspect::square, palette_colours(PaletteName::white)};
  // Removing a file that does not exist is no error, which matters for the test that records to
  // another path.
  ~GifRecording() override { std::filesystem::remove(path_); }
};

TEST_F(GifRecording, IdenticalPicturesMergeAndEachFrameLastsUntilTheNextChange) {
  ScreenMemory blank{};
  ScreenMemory dotted{};
  dotted[screen_offset(0, 1)] = 0x80;  // the top left pixel of row 1
  {
    GifRecorder recorder(path_, look_, failures_);
    recorder.show(blank, 0);
    recorder.show(blank, 500'000);
    recorder.show(dotted, 1'000'000);
    recorder.show(dotted, 2'000'000);
    recorder.finish(3'000'000);
  }
  const ReadBack gif = read_gif(path_);
  EXPECT_EQ(screen_width_px, gif.width_px);
  EXPECT_EQ(screen_height_px, gif.height_px);
  // The repeated calls start no frame: blank lasts from 0 to 1 s, dotted from 1 s to 3 s.
  EXPECT_EQ((std::vector<int>{100, 200}), gif.delays_cs);
  ASSERT_EQ(2u, gif.pictures.size());
  EXPECT_EQ(0, gif.pictures[1][0]);
  // At one picture pixel per screen pixel, index screen_width_px is the first pixel of row 1.
  EXPECT_EQ(1, gif.pictures[1][screen_width_px]);
  EXPECT_EQ(0, gif.pictures[0][screen_width_px]);
  EXPECT_FALSE(failures_.any());
}

TEST_F(GifRecording, APictureShownForLessThanTwoCentisecondsMergesIntoTheNext) {
  ScreenMemory first{};
  ScreenMemory second{};
  second[0] = 0xFF;
  {
    GifRecorder recorder(path_, look_, failures_);
    recorder.show(first, 0);
    recorder.show(second, 10'000);
    recorder.finish(1'000'000);
  }
  const ReadBack gif = read_gif(path_);
  // The first picture would last 10'000 us, which is 1/100 s, so the second takes over its time
  // and starts at 0.
  EXPECT_EQ((std::vector<int>{100}), gif.delays_cs);
  ASSERT_EQ(1u, gif.pictures.size());
  // Byte 0 holds pixels 0 to 7, so pixel 7 tells the second picture (0xFF) from the first.
  EXPECT_EQ(1, gif.pictures[0][7]);
}

TEST_F(GifRecording, AShortLastPictureMergesIntoTheOneBefore) {
  ScreenMemory first{};
  ScreenMemory last{};
  last[0] = 0xFF;
  {
    GifRecorder recorder(path_, look_, failures_);
    recorder.show(first, 0);
    recorder.show(last, 1'000'000);
    recorder.finish(1'010'000);
  }
  const ReadBack gif = read_gif(path_);
  // The last picture has no successor to merge into, so its 1/100 s lengthens the frame before it:
  // 100 + 1.
  EXPECT_EQ((std::vector<int>{101}), gif.delays_cs);
  ASSERT_EQ(1u, gif.pictures.size());
  EXPECT_EQ(0, gif.pictures[0][7]);
}

// A flash too short to be seen leaves the picture before and after it as one frame.
TEST_F(GifRecording, PicturesAroundAMergedFlashBecomeOneFrame) {
  ScreenMemory steady{};
  ScreenMemory flash{};
  flash[0] = 0xFF;
  {
    GifRecorder recorder(path_, look_, failures_);
    recorder.show(steady, 0);
    recorder.show(flash, 500'000);
    recorder.show(steady, 510'000);
    recorder.finish(1'000'000);
  }
  // Dropping the flash alone would leave two equal frames in a row; a single delay of 100 shows
  // that they were joined too.
  EXPECT_EQ((std::vector<int>{100}), read_gif(path_).delays_cs);
}

TEST_F(GifRecording, TakesTheLookOfTheLcdAtTwiceTheSizeByDefault) {
  ScreenMemory dotted{};
  dotted[screen_offset(0, 1)] = 0x80;  // the top left pixel of row 1
  {
    // Only the palette is given, so size and pixel shape keep their default values.
    GifRecorder recorder(path_, RecordingLook{.palette = palette_colours(PaletteName::lcd)},
                         failures_);
    recorder.show(dotted, 0);
    recorder.finish(1'000'000);
  }
  const ReadBack gif = read_gif(path_);
  EXPECT_EQ(1280, gif.width_px);
  EXPECT_EQ(480, gif.height_px);
  ASSERT_EQ(1u, gif.pictures.size());
  // Each screen row is 2.4 picture rows high: row 1 covers rows 3 and 4, two pixels wide.
  std::vector<int> lit_rows;
  for (int y = 0; y < 8; ++y) {
    if (gif.pictures[0][y * 1280] == 1) lit_rows.push_back(y);
    EXPECT_EQ(gif.pictures[0][y * 1280], gif.pictures[0][y * 1280 + 1]);
    EXPECT_EQ(0, gif.pictures[0][y * 1280 + 2]);
  }
  // Picture row y shows screen row y / 2.4 rounded down: 3 gives 1.25 and 4 gives 1.67, while 2
  // gives 0.83 and 5 gives 2.08.
  EXPECT_EQ((std::vector<int>{3, 4}), lit_rows);
}

TEST_F(GifRecording, AFrameLongerThanAGifDelaySplits) {
  {
    GifRecorder recorder(path_, look_, failures_);
    recorder.show(ScreenMemory{}, 0);
    recorder.finish(700'000'000);
  }
  // A GIF delay is a 16-bit field. 700 s is 70'000 hundredths, written as 65535 and the remaining
  // 4465.
  EXPECT_EQ((std::vector<int>{65535, 4465}), read_gif(path_).delays_cs);
}

TEST_F(GifRecording, AFileThatCannotBeWrittenIsAnOutputFailure) {
  {
    // Linux lets /dev/full be opened, but writing to it fails with ENOSPC, so this exercises a
    // failed write and not a failed open.
    GifRecorder recorder("/dev/full", look_, failures_);
    recorder.show(ScreenMemory{}, 0);
    recorder.finish(1'000'000);
  }
  EXPECT_TRUE(failures_.any());
}

}  // namespace
}  // namespace kemu::platform
