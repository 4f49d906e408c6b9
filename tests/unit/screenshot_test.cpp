// Screenshots: the three encodings, read back by netpbm where it has a reader, and the
// screenshot option.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/capture/screenshot.h"
#include "platform/options/host_options.h"

namespace kemu::platform {
namespace {

std::string pbm_header() {
  return "P4\n640 200\n";
}

// A screen with a few known marks in both banks.
ScreenMemory marked_screen() {
  ScreenMemory screen{};
  screen[screen_offset(0, 0)] = 0x80;
  screen[screen_offset(79, 199)] = 0x01;
  screen[screen_offset(10, 1)] = 0xC3;
  for (int column = 0; column < 80; ++column)
    screen[screen_offset(column, 100)] = 0xFF;
  return screen;
}

// Every byte different from its neighbours, in all values: coded, it still fits.
ScreenMemory busy_screen() {
  ScreenMemory screen{};
  for (int row = 0; row < 200; ++row)
    for (int column = 0; column < 80; ++column)
      screen[screen_offset(column, row)] = static_cast<std::uint8_t>(column * 37 + row * 11);
  return screen;
}

// No two neighbours equal and every byte at least C0h: each takes two bytes when coded.
ScreenMemory noisy_screen() {
  ScreenMemory screen{};
  for (int row = 0; row < 200; ++row)
    for (int column = 0; column < 80; ++column)
      screen[screen_offset(column, row)] =
          static_cast<std::uint8_t>(0xC0 | (column * 5 + row) % 64);
  return screen;
}

// A file of its own for each test, as tests run in parallel.
std::string temporary_file(const std::string& extension, const std::string& bytes) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("kemu_") + test->test_suite_name() + "_" + test->name();
  std::replace(name.begin(), name.end(), '/', '_');
  const auto path = std::filesystem::temp_directory_path() / (name + extension);
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

// The standard output of a shell command; the test fails when the command does.
std::string command_output(const std::string& command) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  EXPECT_NE(nullptr, pipe);
  if (!pipe) return {};
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  EXPECT_EQ(0, ::pclose(pipe)) << command;
  return output;
}

// The run-length decoding of the image data, as KEMU's image library reads it.
std::string decode_pcx_data(std::string_view data) {
  std::string decoded;
  for (std::size_t i = 0; i < data.size(); ++i) {
    auto byte = static_cast<unsigned char>(data[i]);
    int count = 1;
    if ((byte & 0xC0) == 0xC0) {
      count = byte & 0x3F;
      byte = static_cast<unsigned char>(data[++i]);
    }
    decoded.append(static_cast<std::size_t>(count), static_cast<char>(byte));
  }
  return decoded;
}

TEST(Screenshot, PbmHoldsTheRowsInOrderWithLitBitsSet) {
  const std::string pbm = encode_pbm(marked_screen());
  ASSERT_EQ(pbm_header().size() + 16000, pbm.size());
  const std::string_view pixels = std::string_view(pbm).substr(pbm_header().size());
  EXPECT_EQ(pbm_header(), pbm.substr(0, pbm_header().size()));
  EXPECT_EQ('\x80', pixels[0]);
  EXPECT_EQ('\xC3', pixels[80 + 10]);
  EXPECT_EQ('\xFF', pixels[100 * 80 + 33]);
  EXPECT_EQ('\x01', pixels[15999]);
}

TEST(Screenshot, PcxIsAOneBitImageOfTheWholeScreen) {
  const std::string pcx = encode_pcx(marked_screen());
  ASSERT_GT(pcx.size(), 128u);
  EXPECT_EQ(1, pcx[2]) << "run-length coded";
  EXPECT_EQ(1, pcx[3]) << "one bit a pixel";
  EXPECT_EQ(1, pcx[65]) << "one plane";
  EXPECT_EQ(80, pcx[66]);
  EXPECT_EQ(0, pcx[4] | pcx[5] | pcx[6] | pcx[7]) << "placed at the top left";
  const std::string pbm = encode_pbm(marked_screen());
  EXPECT_TRUE(pbm.substr(pbm_header().size()) ==
              decode_pcx_data(std::string_view(pcx).substr(128)));
}

TEST(Screenshot, PcxStaysWithinWhatKemuLoadsEvenForNoise) {
  const std::string pcx = encode_pcx(noisy_screen());
  EXPECT_LE(pcx.size(), 32000u);
  EXPECT_EQ(0, pcx[2]) << "uncoded when coding would not fit";
  const std::string pbm = encode_pbm(noisy_screen());
  EXPECT_TRUE(pbm.substr(pbm_header().size()) == pcx.substr(128));
}

struct NamedScreen {
  const char* name;
  ScreenMemory (*make)();
};

std::string screen_name(const ::testing::TestParamInfo<NamedScreen>& info) {
  return info.param.name;
}

class PcxReadBack : public ::testing::TestWithParam<NamedScreen> {};
class PngReadBack : public ::testing::TestWithParam<NamedScreen> {};

TEST_P(PcxReadBack, PcxtoppmSeesThePbmPicture) {
  const ScreenMemory screen = GetParam().make();
  const std::string path = temporary_file(".pcx", encode_pcx(screen));
  EXPECT_TRUE(encode_pbm(screen) ==
              command_output("pcxtoppm " + path + " | ppmtopgm | pgmtopbm -threshold"));
}

TEST_P(PngReadBack, PngtopnmSeesThePbmPicture) {
  const ScreenMemory screen = GetParam().make();
  const std::string path = temporary_file(".png", encode_png(screen));
  EXPECT_TRUE(encode_pbm(screen) == command_output("pngtopnm " + path));
}

// Only the coded form is standard PCX; the uncoded one (noise) is for KEMU and the palmtop.
INSTANTIATE_TEST_SUITE_P(Screens, PcxReadBack,
                         ::testing::Values(NamedScreen{"marked", marked_screen},
                                           NamedScreen{"busy", busy_screen}),
                         screen_name);
INSTANTIATE_TEST_SUITE_P(Screens, PngReadBack,
                         ::testing::Values(NamedScreen{"marked", marked_screen},
                                           NamedScreen{"busy", busy_screen},
                                           NamedScreen{"noisy", noisy_screen}),
                         screen_name);

// Pixels per unit across and down, unit unknown: the LCD's pixels are 6 high to 5 wide.
TEST(Screenshot, PngRecordsTheLcdPixelAspect) {
  const std::string png = encode_png(ScreenMemory{});
  const std::string physical_chunk("pHYs\0\0\0\x06\0\0\0\x05\0", 13);
  EXPECT_NE(std::string::npos, png.find(physical_chunk));
}

TEST(Screenshot, RunNumberReplacesEveryPercentD) {
  EXPECT_EQ("shot3.pbm", screenshot_name("shot%d.pbm", 3));
  EXPECT_EQ("12/a12.png", screenshot_name("%d/a%d.png", 12));
  EXPECT_EQ("same.pcx", screenshot_name("same.pcx", 2));
  EXPECT_EQ("a%s%1.pbm", screenshot_name("a%s%%d.pbm", 1));
}

struct OptionCase {
  std::string argument;
  bool accepted;
};

class ScreenshotOption : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ScreenshotOption, TakesTheThreeExtensionsInAnyCase) {
  const CommandLine line = parse_command_line({GetParam().argument, "x.kem"});
  EXPECT_EQ(GetParam().accepted, line.error.empty()) << line.error;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenshotOption,
                         ::testing::Values(OptionCase{"--screenshot=a.pbm", true},
                                           OptionCase{"--screenshot=dir/run%d.PNG", true},
                                           OptionCase{"--screenshot=a.Pcx", true},
                                           OptionCase{"--screenshot=a.gif", false},
                                           OptionCase{"--screenshot=pbm", false},
                                           OptionCase{"--screenshot=", false}));

}  // namespace
}  // namespace kemu::platform
