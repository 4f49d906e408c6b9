// The PCX decoder on files that other programs wrote: netpbm's ppmtopcx and ImageMagick's
// convert make one-bit PCX files of random pictures (odd widths, padded lines, more rows
// than the screen), and each file's own decoding by pcxtoppm and by convert must show the
// same pixels as ours, inside the picture.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "screen/pcx_decoder.h"
#include "temporary_directory.h"

namespace kemu::screen {
namespace {

namespace fs = std::filesystem;

struct Picture {
  int width;
  int height;
};

std::string read_all(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

// A binary PBM of random pixels.
void write_random_pbm(const fs::path& path, Picture picture, unsigned seed) {
  std::mt19937 random(seed);
  std::ofstream file(path, std::ios::binary);
  file << "P4\n" << picture.width << " " << picture.height << "\n";
  const int row_bytes = (picture.width + 7) / 8;
  for (int i = 0; i < row_bytes * picture.height; ++i)
    file.put(static_cast<char>(random()));
}

// The pixels of a binary PPM (P6, one byte a sample) as one RGB triple each.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::array<std::uint8_t, 3>> rgb;
};

Pixels read_ppm(const fs::path& path) {
  std::istringstream text(read_all(path));
  std::string magic;
  int maxval = 0;
  Pixels pixels;
  text >> magic >> pixels.width >> pixels.height >> maxval;
  text.get();
  if (magic != "P6" || maxval < 1 || maxval > 255) return {};
  pixels.rgb.resize(static_cast<std::size_t>(pixels.width) * pixels.height);
  text.read(reinterpret_cast<char*>(pixels.rgb.data()), pixels.rgb.size() * 3);
  return pixels;
}

bool run(const std::string& command) {
  return std::system((command + " 2>/dev/null").c_str()) == 0;
}

class RealPcxFiles : public ::testing::TestWithParam<Picture> {
 protected:
  void SetUp() override {
    directory_ = testing::fresh_temporary_directory("kemu-pcx");
    for (const char* tool : {"ppmtopcx", "pcxtoppm", "convert"}) {
      ASSERT_TRUE(run(std::string("command -v ") + tool + " >/dev/null"))
          << tool << " is missing: build.sh installs netpbm and imagemagick";
    }
  }
  void TearDown() override { fs::remove_all(directory_); }

  std::string path(const char* name) const { return (directory_ / name).string(); }

  // Our decoding of `pcx` against its decoding by pcxtoppm and by convert: one of the two
  // colours for every set bit, the other for every clear one, in the whole picture.
  void expect_same_pixels(const char* pcx) {
    const std::string bytes = read_all(path(pcx));
    ASSERT_GT(bytes.size(), pcx_header_size);
    ASSERT_EQ(bytes[3], 1) << pcx << ": not one bit per pixel";
    ASSERT_EQ(bytes[0x41], 1) << pcx << ": not one plane";
    std::array<std::uint8_t, bitmap_bytes> bitmap{};
    decode_pcx(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
               std::span(bitmap), {}, StoreBytes{});
    ASSERT_TRUE(run("pcxtoppm " + path(pcx) + " > " + path("netpbm.ppm")));
    ASSERT_TRUE(run("convert " + path(pcx) + " " + path("magick.ppm")));
    for (const char* decoding : {"netpbm.ppm", "magick.ppm"}) {
      const Pixels theirs = read_ppm(path(decoding));
      ASSERT_EQ(theirs.width, GetParam().width) << decoding;
      ASSERT_EQ(theirs.height, GetParam().height) << decoding;
      compare(bitmap, theirs, std::string(pcx) + " by " + decoding);
    }
  }

  void compare(const std::array<std::uint8_t, bitmap_bytes>& bitmap, const Pixels& theirs,
               const std::string& what) {
    std::array<std::optional<std::array<std::uint8_t, 3>>, 2> colour_of_bit;
    const int rows = std::min(theirs.height, height_px);
    const int columns = std::min(theirs.width, row_bytes * 8);
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < columns; ++x) {
        const std::uint8_t byte = bitmap[(y & 1) * bank_bytes + (y / 2) * row_bytes + x / 8];
        const int bit = (byte >> (7 - x % 8)) & 1;
        const auto& colour = theirs.rgb[static_cast<std::size_t>(y) * theirs.width + x];
        if (!colour_of_bit[bit]) colour_of_bit[bit] = colour;
        ASSERT_EQ(*colour_of_bit[bit], colour) << what << ": pixel " << x << "," << y;
      }
    }
    ASSERT_NE(colour_of_bit[0], colour_of_bit[1]) << what;
  }

  fs::path directory_;
};

TEST_P(RealPcxFiles, DecodeAsNetpbmAndImageMagickDecodeThem) {
  write_random_pbm(path("picture.pbm"), GetParam(), GetParam().width * 1000 + GetParam().height);
  ASSERT_TRUE(run("ppmtopcx " + path("picture.pbm") + " > " + path("netpbm.pcx")));
  expect_same_pixels("netpbm.pcx");
  // ImageMagick writes one bit per pixel for a picture held in a palette, as a GIF is.
  ASSERT_TRUE(run("convert " + path("picture.pbm") + " " + path("picture.gif")));
  ASSERT_TRUE(run("convert " + path("picture.gif") + " " + path("magick.pcx")));
  expect_same_pixels("magick.pcx");
}

INSTANTIATE_TEST_SUITE_P(Pictures, RealPcxFiles,
                         ::testing::Values(Picture{640, 200}, Picture{77, 13}, Picture{1, 1},
                                           Picture{9, 3}, Picture{633, 57}, Picture{640, 260},
                                           Picture{700, 20}, Picture{16, 199}));

}  // namespace
}  // namespace kemu::screen
