// --record: the frames the screen showed, read back from the GIF with giflib and held
// against the run's own screenshot, with their display times on the timeline that starts
// with the program.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Frame {
  int delay_cs = 0;
  std::vector<GifByteType> pixels;  // 0 or 1, row by row, 640 x 200
};

std::vector<Frame> read_frames(const fs::path& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  std::vector<Frame> frames;
  if (!gif) return frames;
  if (DGifSlurp(gif) == GIF_OK) {
    for (int i = 0; i < gif->ImageCount; ++i) {
      GraphicsControlBlock control{};
      DGifSavedExtensionToGCB(gif, i, &control);
      const SavedImage& image = gif->SavedImages[i];
      frames.push_back({
          control.DelayTime,
          {image.RasterBits, image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height}
      });
    }
  }
  DGifCloseFile(gif, &error);
  return frames;
}

// A binary PBM as 0 or 1 a pixel.
std::vector<GifByteType> read_pbm(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::string magic;
  int width = 0;
  int height = 0;
  file >> magic >> width >> height;
  file.get();
  std::vector<GifByteType> pixels;
  for (int row = 0; row < height; ++row) {
    for (int byte_column = 0; byte_column < width / 8; ++byte_column) {
      const int byte = file.get();
      for (int bit = 7; bit >= 0; --bit)
        pixels.push_back(static_cast<GifByteType>((byte >> bit) & 1));
    }
  }
  return pixels;
}

class Recording : public ::testing::Test {
 protected:
  // A directory of each test's own: ctest runs the tests side by side.
  Recording()
      : directory_(fs::temp_directory_path() /
                   ("kemu_recording_" +
                    std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))) {
    fs::remove_all(directory_);
    fs::create_directories(directory_);
  }
  ~Recording() override { fs::remove_all(directory_); }

  int run(const std::string& script, const std::string& options) {
    std::ofstream(directory_ / "t.kem") << script;
    const std::string command = "cd '" + directory_.string() +
                                "' && '" KEMU_BINARY "' --headless --clock=virtual --console=off " +
                                options + " t.kem >/dev/null 2>&1";
    return std::system(command.c_str());
  }

  fs::path directory_;
};

// The screen's own pixels, so that a frame equals the PBM screenshot.
const std::string own_pixels = "--record-scale=1 --aspect=square --palette=white ";

int total_cs(const std::vector<Frame>& frames) {
  int total = 0;
  for (const Frame& frame : frames)
    total += frame.delay_cs;
  return total;
}

// The length of a WAV of 16-bit mono samples at 44100 Hz, in hundredths of a second.
int wav_length_cs(const fs::path& path) {
  const auto samples = static_cast<double>((fs::file_size(path) - 44) / 2);
  return static_cast<int>(samples / 441.0 + 0.5);
}

bool is_blank(const Frame& frame) {
  return std::all_of(frame.pixels.begin(), frame.pixels.end(),
                     [](GifByteType pixel) { return pixel == 0; });
}

// The blank glass comes first, through the clock calibration of about 0.17 s, so that the
// GIF and the WAV of a run line up.
TEST_F(Recording, HoldsEveryPictureForAsLongAsItWasShownFromTheProgramsStart) {
  ASSERT_EQ(0, run("pset 1,1\nwait 1000\npset 2,2\nwait 2000\n",
                   own_pixels + "--record=show.gif --screenshot=end.pbm --audio=show.wav"));
  const std::vector<Frame> frames = read_frames(directory_ / "show.gif");
  ASSERT_EQ(3u, frames.size());
  EXPECT_TRUE(is_blank(frames[0]));
  EXPECT_NEAR(17, frames[0].delay_cs, 2);
  // A long wait of n ends at the (n / 55 + 1)-th tick edge: 19 of them for 1000.
  EXPECT_NEAR(101, frames[1].delay_cs, 3);
  EXPECT_EQ(1, frames[1].pixels[640 + 1]);
  EXPECT_EQ(0, frames[1].pixels[2 * 640 + 2]);
  EXPECT_NEAR(203, frames[2].delay_cs, 3);
  EXPECT_EQ(read_pbm(directory_ / "end.pbm"), frames[2].pixels);
  EXPECT_EQ(wav_length_cs(directory_ / "show.wav"), total_cs(frames));
}

// The text mode between two scripts (and the clock calibration before each) is not recorded:
// the first script's last picture lasts until the second one draws.
TEST_F(Recording, ShowsTheScriptsPicturesOneAfterTheOther) {
  std::ofstream(directory_ / "first.kem") << "line 0,0,639,199\nwait 1000\n";
  ASSERT_EQ(0, run("cls\nbox 10,10,100,50\nwait 500\n",
                   own_pixels + "--record=two.gif --screenshot=s%d.pbm first.kem"));
  const std::vector<Frame> frames = read_frames(directory_ / "two.gif");
  ASSERT_EQ(3u, frames.size());
  EXPECT_TRUE(is_blank(frames[0]));
  EXPECT_EQ(read_pbm(directory_ / "s1.pbm"), frames[1].pixels);
  EXPECT_EQ(read_pbm(directory_ / "s2.pbm"), frames[2].pixels);
  EXPECT_NEAR(101 + 17, frames[1].delay_cs, 4);
  EXPECT_NEAR(55, frames[2].delay_cs, 3);
}

TEST_F(Recording, MaxTimeEndsALoopingShowWithItsTimingIntact) {
  ASSERT_EQ(0,
            run(":top\nn=n+1\npset n,0\nwait 500\ngoto top\n", "--record=loop.gif --max-time=5"));
  const std::vector<Frame> frames = read_frames(directory_ / "loop.gif");
  ASSERT_GT(frames.size(), 5u);
  // From the program's start to the limit.
  EXPECT_EQ(500, total_cs(frames));
  // Every wait of 500 ends at the tenth tick edge, 549 ms after it began.
  EXPECT_NEAR(55, frames[3].delay_cs, 1);
}

}  // namespace
