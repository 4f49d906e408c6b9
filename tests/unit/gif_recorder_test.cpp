// The GIF recording: one frame for every change of the picture, each lasting until the next
// change, read back with giflib.
#include "platform/capture/gif_recorder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace kemu::platform {
namespace {

struct ReadBack {
  std::vector<int> delays_cs;
  std::vector<std::vector<GifByteType>> pictures;
};

ReadBack read_gif(const std::filesystem::path& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  EXPECT_NE(nullptr, gif);
  ReadBack result;
  if (!gif) return result;
  EXPECT_EQ(GIF_OK, DGifSlurp(gif));
  EXPECT_EQ(screen_width_px, gif->SWidth);
  EXPECT_EQ(screen_height_px, gif->SHeight);
  for (int i = 0; i < gif->ImageCount; ++i) {
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    result.delays_cs.push_back(control.DelayTime);
    const SavedImage& image = gif->SavedImages[i];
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
  OutputFailures failures_;
  Palette palette_ = palette_colours(PaletteName::white);
  ~GifRecording() override { std::filesystem::remove(path_); }
};

TEST_F(GifRecording, IdenticalPicturesMergeAndEachFrameLastsUntilTheNextChange) {
  ScreenMemory blank{};
  ScreenMemory dotted{};
  dotted[screen_offset(0, 1)] = 0x80;  // the top left pixel of row 1
  {
    GifRecorder recorder(path_, palette_, failures_);
    recorder.show(blank, 0);
    recorder.show(blank, 500'000);
    recorder.show(dotted, 1'000'000);
    recorder.show(dotted, 2'000'000);
    recorder.finish(3'000'000);
  }
  const ReadBack gif = read_gif(path_);
  EXPECT_EQ((std::vector<int>{100, 200}), gif.delays_cs);
  ASSERT_EQ(2u, gif.pictures.size());
  EXPECT_EQ(0, gif.pictures[1][0]);
  EXPECT_EQ(1, gif.pictures[1][screen_width_px]);
  EXPECT_EQ(0, gif.pictures[0][screen_width_px]);
  EXPECT_FALSE(failures_.any());
}

TEST_F(GifRecording, APictureShownForLessThanACentisecondIsReplaced) {
  ScreenMemory first{};
  ScreenMemory second{};
  second[0] = 0xFF;
  {
    GifRecorder recorder(path_, palette_, failures_);
    recorder.show(first, 0);
    recorder.show(second, 2'000);
    recorder.finish(1'000'000);
  }
  const ReadBack gif = read_gif(path_);
  EXPECT_EQ((std::vector<int>{100}), gif.delays_cs);
  ASSERT_EQ(1u, gif.pictures.size());
  EXPECT_EQ(1, gif.pictures[0][7]);
}

TEST_F(GifRecording, AFrameLongerThanAGifDelaySplits) {
  {
    GifRecorder recorder(path_, palette_, failures_);
    recorder.show(ScreenMemory{}, 0);
    recorder.finish(700'000'000);
  }
  EXPECT_EQ((std::vector<int>{65535, 4465}), read_gif(path_).delays_cs);
}

TEST_F(GifRecording, AFileThatCannotBeWrittenIsAnOutputFailure) {
  {
    GifRecorder recorder("/dev/full", palette_, failures_);
    recorder.show(ScreenMemory{}, 0);
    recorder.finish(1'000'000);
  }
  EXPECT_TRUE(failures_.any());
}

}  // namespace
}  // namespace kemu::platform
