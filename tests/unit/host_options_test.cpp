// The host options: what each value sets, and the values refused before anything runs.
#include "platform/options/host_options.h"

#include <gtest/gtest.h>

namespace kemu::platform {
namespace {

CommandLine parse(std::vector<std::string> arguments) {
  return parse_command_line(arguments);
}

TEST(HostOptions, SetWhatTheySay) {
  const CommandLine line =
      parse({"--headless", "--scale=3", "--aspect=square", "--palette=green", "--record=a.GIF",
             "--max-time=2.5", "--clock=virtual", "--mute", "-x", "show.kem"});
  ASSERT_EQ("", line.error);
  const HostOptions& options = line.options;
  EXPECT_TRUE(options.headless);
  EXPECT_EQ(3, options.scale);
  EXPECT_EQ(PixelAspect::square, options.aspect);
  EXPECT_EQ(PaletteName::green, options.palette);
  EXPECT_EQ(std::filesystem::path("a.GIF"), options.record);
  EXPECT_EQ(2'500'000, options.max_time_us);
  EXPECT_EQ(ClockMode::virtual_time, options.clock_mode);
  EXPECT_TRUE(options.mute);
  EXPECT_EQ((std::vector<std::string>{"-x", "show.kem"}), line.arguments);
}

TEST(HostOptions, DefaultToTheWindowInTheLcdLook) {
  const HostOptions options = parse({"show.kem"}).options;
  EXPECT_FALSE(options.headless);
  EXPECT_FALSE(options.scale);
  EXPECT_EQ(PixelAspect::lcd, options.aspect);
  EXPECT_EQ(PaletteName::lcd, options.palette);
  EXPECT_FALSE(options.record);
  EXPECT_FALSE(options.max_time_us);
}

TEST(HostOptions, MaxTimeTakesDecimalSeconds) {
  EXPECT_EQ(0, parse({"--max-time=0"}).options.max_time_us);
  EXPECT_EQ(90'000'000, parse({"--max-time=90"}).options.max_time_us);
  EXPECT_EQ(1'000'001, parse({"--max-time=1.000001"}).options.max_time_us);
}

class RefusedOption : public ::testing::TestWithParam<const char*> {};

TEST_P(RefusedOption, IsAnErrorAndEndsTheParse) {
  const CommandLine line = parse({GetParam(), "show.kem"});
  EXPECT_NE("", line.error) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedOption,
                         ::testing::Values("--scale=0", "--scale=17", "--scale=2x",
                                           "--scale=", "--aspect=wide", "--palette=red",
                                           "--record=show.png", "--record=.gif",
                                           "--record=", "--max-time=-1", "--max-time=1.",
                                           "--max-time=1.2345678", "--max-time=abc", "--sound-log=",
                                           "--audio=", "--console-log=", "--clock=fast",
                                           "--console=latin1", "--mount=D", "--start-time=-1",
                                           "--screenshot=a.bmp", "--window", "--headless=yes"));

}  // namespace
}  // namespace kemu::platform
