// --record to a video: the files ffprobe and ffmpeg read back: the lossless frames held
// against the screenshots, a tone's onset against the picture it starts with, the
// durations, a complete file however the program ends, and the refusal without the encoder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temporary_directory.h"

namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// What a shell command printed on standard output.
std::string output_of(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
      output.append(chunk, count);
    pclose(pipe);
  }
  return output;
}

class VideoRecording : public ::testing::Test {
 protected:
  VideoRecording() : directory_(kemu::testing::fresh_temporary_directory("kemu_video")) {}
  ~VideoRecording() override { fs::remove_all(directory_); }

  std::string in_directory(const std::string& command) const {
    return "cd '" + directory_.string() + "' && " + command;
  }

  int run(const std::string& script, const std::string& options) {
    std::ofstream(directory_ / "t.kem") << script;
    const std::string command =
        in_directory("'" KEMU_BINARY "' --headless --clock=virtual --console=off " + options +
                     " t.kem >/dev/null 2>stderr.txt");
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // ffprobe's complaints about the file (none: empty), and its exit status.
  std::string probe_errors(const std::string& name) const {
    return output_of(in_directory("ffprobe -v error -show_format -show_streams '" + name +
                                  "' 2>&1 >/dev/null; echo status $?"));
  }

  double duration_s(const std::string& name, const std::string& stream) const {
    const std::string entries = stream.empty() ? "format=duration" : "stream=duration";
    const std::string select = stream.empty() ? "" : " -select_streams " + stream;
    const std::string text = output_of(in_directory(
        "ffprobe -v error" + select + " -show_entries " + entries + " -of csv=p=0 '" + name + "'"));
    return std::atof(text.c_str());
  }

  // The frames' start times, in seconds.
  std::vector<double> frame_times(const std::string& name) const {
    std::istringstream text(output_of(in_directory(
        "ffprobe -v error -select_streams v -show_entries frame=pts_time -of csv=p=0 '" + name +
        "'")));
    std::vector<double> times;
    for (std::string line; std::getline(text, line);)
      if (!line.empty()) times.push_back(std::atof(line.c_str()));
    return times;
  }

  // The frames' pixels as one-bit rows, black = 1, as in a PBM.
  std::string decoded_frames(const std::string& name) const {
    return output_of(in_directory("ffmpeg -v error -i '" + name +
                                  "' -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt monow -"));
  }

  std::vector<std::int16_t> decoded_sound(const std::string& name) const {
    const std::string bytes = output_of(
        in_directory("ffmpeg -v error -i '" + name + "' -map 0:a -f s16le -ac 1 -ar 44100 -"));
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }

  fs::path directory_;
};

// White paper and black ink, the screen's own pixels.
const std::string own_pixels = "--record-scale=1 --aspect=square --palette=white ";
constexpr std::size_t pbm_header_bytes = 11;  // "P4\n640 200\n"
constexpr std::size_t frame_bytes = 640 / 8 * 200;

TEST_F(VideoRecording, LosslessFramesEqualTheScreenshots) {
  std::ofstream(directory_ / "first.kem") << "line 0,0,639,199\nwait 1000\n";
  ASSERT_EQ(0, run("box 10,10,100,50\npset 300,100\nwait 500\n",
                   own_pixels + "--record=show.mkv --screenshot=s%d.pbm first.kem"));
  const std::string frames = decoded_frames("show.mkv");
  ASSERT_EQ(3 * frame_bytes, frames.size());
  // Compared as truth values: a difference would print kilobytes.
  EXPECT_TRUE(std::string(frame_bytes, '\0') == frames.substr(0, frame_bytes));
  EXPECT_TRUE(read_all(directory_ / "s1.pbm").substr(pbm_header_bytes) ==
              frames.substr(frame_bytes, frame_bytes));
  EXPECT_TRUE(read_all(directory_ / "s2.pbm").substr(pbm_header_bytes) ==
              frames.substr(2 * frame_bytes));
}

// The blank glass until the first picture, through the clock calibration, so the video, the
// WAV and the sound log share their times.
TEST_F(VideoRecording, LastsAsLongAsTheShowAndTheWav) {
  ASSERT_EQ(
      0, run("pset 1,1\nwait 1000\npset 2,2\nwait 2000\n", "--record=show.mp4 --audio=show.wav"));
  const double wav_s = duration_s("show.wav", "");
  EXPECT_NEAR(3.24, wav_s, 0.06);
  EXPECT_NEAR(wav_s, duration_s("show.mp4", "v:0"), 0.002);
  EXPECT_NEAR(wav_s, duration_s("show.mp4", "a:0"), 0.03);
  const std::vector<double> times = frame_times("show.mp4");
  ASSERT_EQ(3u, times.size());
  EXPECT_EQ(0.0, times[0]);
  EXPECT_NEAR(0.17, times[1], 0.02);
}

struct OnsetCase {
  const char* name;
  double tolerance_s;
  // How far the pictures may lie from the sound log's times: the WebM muxer shifts every
  // time by Opus's 6.5 ms start-up delay, so that no sound starts before zero.
  double timeline_tolerance_s;
};

class ToneOnset : public VideoRecording, public ::testing::WithParamInterface<OnsetCase> {};

// The box appears and the tone starts at the same instant, a second into the show.
TEST_P(ToneOnset, StartsWithItsPicture) {
  const std::string name = GetParam().name;
  ASSERT_EQ(0, run("wait 1000\nbox 10,10,200,100\nplay \"O4L4C\"\nwait 500\n",
                   "--record=" + name + " --sound-log=s.log"));
  const std::vector<double> times = frame_times(name);
  ASSERT_EQ(2u, times.size());
  const std::vector<std::int16_t> samples = decoded_sound(name);
  std::size_t onset = 0;
  while (onset < samples.size() && std::abs(samples[onset]) < 3000)
    ++onset;
  ASSERT_LT(onset, samples.size());
  EXPECT_NEAR(times[1], static_cast<double>(onset) / 44100, GetParam().tolerance_s);
  const double logged_on_s = std::atof(read_all(directory_ / "s.log").c_str()) / 1000;
  EXPECT_NEAR(logged_on_s, times[1], GetParam().timeline_tolerance_s);
}

INSTANTIATE_TEST_SUITE_P(Formats, ToneOnset,
                         ::testing::Values(OnsetCase{"show.mkv", 0.020, 0.001},
                                           OnsetCase{"show.mp4", 0.040, 0.001},
                                           OnsetCase{"show.webm", 0.040, 0.008}),
                         [](const auto& test) { return std::string(test.param.name).substr(5); });

struct EndingCase {
  const char* name;
  const char* script;
  const char* options;
  int signal_number;  // sent once the show waits for a key; 0: none
  int expected_status;
};

// Without a window a pause that no typed key could end stops at once: a key due in an hour
// keeps it waiting, on the real clock, for the signal.
constexpr const char* wait_for_signal = "--clock=real --mute --keys='@3600000 space'";

const EndingCase endings[] = {
    {"end_of_the_scripts", "box 1,1,90,90\nwait 300\n",               "",                         0,       0            },
    {"ctrl_break",         "box 1,1,90,90\npause\n",                  "--keys='@700 ctrl-break'", 0,       0            },
    {"max_time",           ":a\nn=n+1\npset n,n\nwait 100\ngoto a\n", "--max-time=2",             0,       0            },
    {"division_by_zero",   "box 1,1,90,90\nwait 300\na=1/0\n",        "",                         0,       1            },
    {"sigterm",            "box 1,1,90,90\nplay \"C\"\npause\n",      wait_for_signal,            SIGTERM, 128 + SIGTERM},
    {"sighup",             "box 1,1,90,90\nplay \"C\"\npause\n",      wait_for_signal,            SIGHUP,  128 + SIGHUP },
};

class Ending : public VideoRecording,
               public ::testing::WithParamInterface<std::tuple<EndingCase, const char*>> {
 protected:
  // Runs in the background; the signal comes once the tune is over (the sound log's "off").
  int run_until_signal(const EndingCase& ending, const std::string& name) {
    std::ofstream(directory_ / "t.kem") << ending.script;
    const std::string command = in_directory(
        "exec '" KEMU_BINARY "' --headless --clock=virtual --console=off --sound-log=s.log " +
        std::string(ending.options) + " --record=" + name + " t.kem >/dev/null 2>stderr.txt");
    const pid_t child = fork();
    if (child == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
      _exit(127);
    }
    if (ending.signal_number) {
      while (read_all(directory_ / "s.log").find("off") == std::string::npos)
        usleep(10'000);
      kill(child, ending.signal_number);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  }
};

TEST_P(Ending, LeavesAFileFfprobeReads) {
  const auto& [ending, extension] = GetParam();
  const std::string name = std::string("show.") + extension;
  EXPECT_EQ(ending.expected_status, run_until_signal(ending, name));
  EXPECT_EQ("status 0\n", probe_errors(name));
  EXPECT_GT(duration_s(name, ""), 0.3);
}

INSTANTIATE_TEST_SUITE_P(Cases, Ending,
                         ::testing::Combine(::testing::ValuesIn(endings),
                                            ::testing::Values("mp4", "webm", "mkv")),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) + "_" +
                                  std::get<1>(test.param);
                         });

// A copy of kemu without its encoder module beside it (nor installed) refuses a video.
TEST_F(VideoRecording, WithoutTheEncoderAVideoIsRefused) {
  fs::copy_file(KEMU_BINARY, directory_ / "kemu");
  std::ofstream(directory_ / "t.kem") << "wait 100\n";
  const int status = std::system(
      in_directory("./kemu --headless --clock=virtual --record=show.mp4 t.kem 2>stderr.txt")
          .c_str());
  EXPECT_EQ(2, WEXITSTATUS(status));
  const std::string told = read_all(directory_ / "stderr.txt");
  EXPECT_NE(std::string::npos, told.find("FFmpeg"));
  // What to install: the package, or a build's module where this kemu looks for it.
  EXPECT_NE(std::string::npos,
            told.find("install the package kemu-video, or put a build's kemu-video.so in " +
                      (directory_.parent_path() / "lib/kemu").string() + ")"));
  EXPECT_FALSE(fs::exists(directory_ / "show.mp4"));
}

TEST_F(VideoRecording, AFileThatCannotBeWrittenEndsWithStatusThree) {
  EXPECT_EQ(3, run("box 1,1,90,90\nwait 300\n", "--record=nodir/show.mkv"));
  EXPECT_NE(std::string::npos, read_all(directory_ / "stderr.txt").find("nodir/show.mkv"));
}

}  // namespace
