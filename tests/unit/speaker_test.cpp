// The speaker's outputs: the square wave itself, the WAV recording and the sound log in
// host-clock time, the live path through SDL's disk audio driver, and how they end with
// the program.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/executor.h"
#include "core/interpreter.h"
#include "core/loader.h"
#include "kemu_process.h"
#include "platform/clock/host_clock.h"
#include "platform/headless_host.h"
#include "platform/sound/speaker_feed.h"
#include "platform/sound/speaker_outputs.h"
#include "platform/sound/square_wave.h"
#include "test_host.h"

namespace kemu::platform {
namespace {

namespace fs = std::filesystem;

constexpr int sample_rate = 44100;
constexpr std::uint16_t divisor_a4 = 1355;  // 880.6 Hz
constexpr double a4_hz = 1'193'182.0 / divisor_a4;

fs::path temporary(const std::string& name) {
  return fs::temp_directory_path() / ("kemu_speaker_" + std::to_string(getpid()) + "_" + name);
}

std::string read_bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

std::uint32_t little_endian(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

std::vector<std::int16_t> samples_of(const std::string& bytes, std::size_t from) {
  std::vector<std::int16_t> samples;
  for (std::size_t at = from; at + 1 < bytes.size(); at += 2)
    samples.push_back(static_cast<std::int16_t>(little_endian(bytes, at, 2)));
  return samples;
}

// The samples of a WAV file, after checking that its header describes mono 16-bit 44100 Hz
// PCM and exactly the data the file holds.
std::vector<std::int16_t> wav_samples(const fs::path& path) {
  const std::string bytes = read_bytes(path);
  EXPECT_GE(bytes.size(), 44u);
  if (bytes.size() < 44) return {};
  EXPECT_EQ("RIFF", bytes.substr(0, 4));
  EXPECT_EQ(bytes.size() - 8, little_endian(bytes, 4, 4));
  EXPECT_EQ("WAVEfmt ", bytes.substr(8, 8));
  EXPECT_EQ(16u, little_endian(bytes, 16, 4));
  EXPECT_EQ(1u, little_endian(bytes, 20, 2)) << "PCM";
  EXPECT_EQ(1u, little_endian(bytes, 22, 2)) << "mono";
  EXPECT_EQ(44100u, little_endian(bytes, 24, 4));
  EXPECT_EQ(88200u, little_endian(bytes, 28, 4));
  EXPECT_EQ(2u, little_endian(bytes, 32, 2));
  EXPECT_EQ(16u, little_endian(bytes, 34, 2));
  EXPECT_EQ("data", bytes.substr(36, 4));
  EXPECT_EQ(bytes.size() - 44, little_endian(bytes, 40, 4));
  return samples_of(bytes, 44);
}

std::size_t frame_at_ms(double ms) {
  return static_cast<std::size_t>(ms * sample_rate / 1000.0);
}

// Upward zero crossings per second between two frames.
double rising_edge_rate(const std::vector<std::int16_t>& samples, std::size_t from,
                        std::size_t to) {
  int edges = 0;
  for (std::size_t i = from + 1; i < to && i < samples.size(); ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) ++edges;
  }
  return edges * static_cast<double>(sample_rate) / static_cast<double>(to - from);
}

bool all_silent(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to && i < samples.size(); ++i) {
    if (samples[i] != 0) return false;
  }
  return true;
}

// The amplitude of one frequency in a block of samples (the Goertzel filter).
double amplitude_at(const std::vector<float>& samples, double frequency_hz) {
  const double w = 2.0 * std::numbers::pi * frequency_hz / sample_rate;
  double s1 = 0.0;
  double s2 = 0.0;
  for (const float x : samples) {
    const double s0 = x + 2.0 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
  return 2.0 * std::sqrt(std::max(0.0, power)) / static_cast<double>(samples.size());
}

std::vector<float> rendered(std::uint16_t divisor, std::size_t count) {
  SquareWave wave(sample_rate);
  wave.tone_on(divisor);
  std::vector<float> samples(count);
  wave.render(samples);
  return samples;
}

TEST(SquareWave, LowNotesKeepTheSquareWavesHarmonics) {
  const double frequency_hz = 1'193'182.0 / 9122;  // C of octave 2, 130.8 Hz
  const std::vector<float> samples = rendered(9122, sample_rate);
  const double fundamental = amplitude_at(samples, frequency_hz);
  EXPECT_NEAR(1.0 / 3.0, amplitude_at(samples, 3 * frequency_hz) / fundamental, 0.01);
  EXPECT_NEAR(1.0 / 5.0, amplitude_at(samples, 5 * frequency_hz) / fundamental, 0.01);
  EXPECT_LT(amplitude_at(samples, 2 * frequency_hz) / fundamental, 0.005) << "no even harmonics";
}

// C of octave 8 (8403 Hz): a naive square wave would fold its third harmonic (25208 Hz) back
// to 18892 Hz at a third of the fundamental's level; band-limited, it has no such tone.
TEST(SquareWave, HighNotesDoNotAlias) {
  const double frequency_hz = 1'193'182.0 / 142;
  const std::vector<float> samples = rendered(142, sample_rate);
  const double fundamental = amplitude_at(samples, frequency_hz);
  EXPECT_GT(fundamental, 0.2);
  for (const int harmonic : {3, 5, 7}) {
    const double folded_hz = std::abs(sample_rate - harmonic * frequency_hz);
    EXPECT_LT(amplitude_at(samples, folded_hz) / fundamental, 0.002) << "harmonic " << harmonic;
  }
}

TEST(SquareWave, FadesInAndOutWithinAMillisecondWithoutAClick) {
  SquareWave wave(sample_rate);
  std::vector<float> samples(sample_rate / 10);
  wave.tone_on(divisor_a4);
  wave.render(samples);
  const float steady_peak = *std::max_element(samples.begin() + 100, samples.end());
  float largest_step = 0.0f;
  for (std::size_t i = 1; i < samples.size(); ++i)
    largest_step = std::max(largest_step, std::abs(samples[i] - samples[i - 1]));
  EXPECT_LE(std::abs(samples[0]), steady_peak / 10) << "no jump at the start";
  wave.tone_off();
  std::vector<float> fade(frame_at_ms(1.0));
  wave.render(fade);
  for (std::size_t i = 1; i < fade.size(); ++i)
    EXPECT_LE(std::abs(fade[i] - fade[i - 1]), largest_step * 1.01f) << "frame " << i;
  EXPECT_TRUE(wave.silent()) << "silent one millisecond after the tone stops";
  std::vector<float> after(100);
  wave.render(after);
  EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float x) { return x == 0.0f; }));
}

// What a feed must give: the wave rendered straight, with each change made at its frame.
struct FrameChange {
  std::size_t frame;
  std::optional<std::uint16_t> divisor;
};

std::vector<float> rendered_with_changes(const std::vector<FrameChange>& changes,
                                         std::size_t count) {
  SquareWave wave(sample_rate);
  std::vector<float> samples(count);
  std::size_t done = 0;
  for (const FrameChange& change : changes) {
    wave.render(std::span(samples).subspan(done, change.frame - done));
    if (change.divisor)
      wave.tone_on(*change.divisor);
    else
      wave.tone_off();
    done = change.frame;
  }
  wave.render(std::span(samples).subspan(done));
  return samples;
}

// Buffers of 441 frames, 10 ms each, the way a device pulls them.
std::vector<float> pulled(SpeakerFeed& feed, const std::vector<std::int64_t>& buffer_ends_us) {
  std::vector<float> samples;
  for (const std::int64_t end_us : buffer_ends_us) {
    std::vector<float> buffer(441);
    feed.render(buffer, end_us);
    samples.insert(samples.end(), buffer.begin(), buffer.end());
  }
  return samples;
}

TEST(SpeakerFeed, EachChangeStartsAtItsOwnFrameOfTheBufferThatCoversIt) {
  SpeakerFeed feed(sample_rate);
  feed.push(12'500, divisor_a4);  // frame 110 of the second buffer
  feed.push(14'000, 9122);        // frame 176 of it: a new pitch while the tone sounds
  feed.push(25'000, std::nullopt);
  EXPECT_EQ(rendered_with_changes(
                {
                    {441 + 110, divisor_a4},
                    {441 + 176, 9122      },
                    {882 + 220, {}        }
  },
                4 * 441),
            pulled(feed, {10'000, 20'000, 30'000, 40'000}));
}

TEST(SpeakerFeed, AChangeOlderThanTheBufferStartsAtItsFirstFrameInOrder) {
  SpeakerFeed feed(sample_rate);
  feed.push(1'000, divisor_a4);  // the device comes late: its first buffer ends at 50 ms
  feed.push(2'000, std::nullopt);
  feed.push(3'000, 9122);
  EXPECT_EQ(rendered_with_changes(
                {
                    {0, divisor_a4},
                    {0, {}        },
                    {0, 9122      }
  },
                2 * 441),
            pulled(feed, {50'000, 60'000}));
}

TEST(SpeakerFeed, AChangeAfterTheBufferWaitsForTheNextOne) {
  SpeakerFeed feed(sample_rate);
  feed.push(15'000, divisor_a4);
  EXPECT_EQ(rendered_with_changes(
                {
                    {441 + 220, divisor_a4}
  },
                2 * 441),
            pulled(feed, {10'000, 20'000}));
}

void idle_until_ms(Host& host, double ms) {
  const auto at_us = static_cast<std::int64_t>(ms * 1000.0);
  while (host.elapsed_us() < at_us)
    host.idle_until_us(at_us);
}

// A tone of 500 ms from 100 ms on, then silence up to 800 ms.
TEST(WavRecording, HoldsTheToneAtItsHostClockTimesAndTheSilenceAround) {
  const fs::path wav = temporary("tone.wav");
  HostOptions options = testing::virtual_host_options();
  options.audio_file = wav;
  HeadlessHost host(options, {}, nullptr);
  idle_until_ms(host, 100);
  host.speaker_on(divisor_a4);
  idle_until_ms(host, 600);
  host.speaker_off();
  idle_until_ms(host, 800);
  host.close_outputs();
  EXPECT_FALSE(host.output_failed());
  const std::vector<std::int16_t> samples = wav_samples(wav);
  EXPECT_EQ(frame_at_ms(800), samples.size());
  EXPECT_TRUE(all_silent(samples, 0, frame_at_ms(100)));
  EXPECT_NE(0, samples[frame_at_ms(100) + 1]) << "the tone starts at its frame";
  EXPECT_NEAR(a4_hz, rising_edge_rate(samples, frame_at_ms(105), frame_at_ms(595)), 3.0);
  EXPECT_NE(0, samples[frame_at_ms(600) - 1]);
  EXPECT_TRUE(all_silent(samples, frame_at_ms(601), samples.size())) << "silence after it";
  fs::remove(wav);
}

// A pipe cannot be rewound: it gets the streaming header and every sample, and no failure.
TEST(WavRecording, StreamsIntoAPipe) {
  int pipe_ends[2];
  ASSERT_EQ(0, pipe(pipe_ends));
  HostOptions options = testing::virtual_host_options();
  options.audio_file = "/dev/fd/" + std::to_string(pipe_ends[1]);
  {
    HeadlessHost host(options, {}, nullptr);
    host.speaker_on(divisor_a4);
    idle_until_ms(host, 100);
    host.close_outputs();
    EXPECT_FALSE(host.output_failed());
  }
  close(pipe_ends[1]);
  std::string bytes;
  char chunk[4096];
  for (ssize_t got; (got = read(pipe_ends[0], chunk, sizeof chunk)) > 0;)
    bytes.append(chunk, static_cast<std::size_t>(got));
  close(pipe_ends[0]);
  ASSERT_EQ(44 + 2 * frame_at_ms(100), bytes.size());
  EXPECT_EQ("RIFF", bytes.substr(0, 4));
  EXPECT_EQ(0xFFFFFFFFu, little_endian(bytes, 4, 4));
  EXPECT_EQ(0xFFFFFFFFu - 36, little_endian(bytes, 40, 4));
  EXPECT_NEAR(a4_hz, rising_edge_rate(samples_of(bytes, 44), 0, frame_at_ms(100)), 12.0);
}

struct LoggedChange {
  double ms;
  std::string what;
};

std::vector<LoggedChange> sound_log_lines(const fs::path& path) {
  std::vector<LoggedChange> changes;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    const std::size_t blank = line.find(' ');
    changes.push_back({std::stod(line.substr(0, blank)), line.substr(blank + 1)});
  }
  return changes;
}

// play through the interpreter: the log says when each note starts, and the recording has
// each note's frequency between those times.
TEST(WavRecording, PlayedNotesHaveTheirFrequenciesAndLengths) {
  const fs::path wav = temporary("tune.wav");
  const fs::path log = temporary("tune.log");
  HostOptions options = testing::virtual_host_options();
  options.audio_file = wav;
  options.sound_log = log;
  HeadlessHost host(options, {}, nullptr);
  core::Interpreter interpreter(host);
  interpreter.program.start();
  ASSERT_EQ(0, core::compile_line(interpreter, "play \"O5 C D E R\"\n", 1));
  ASSERT_EQ(0, core::run_program(interpreter));
  host.close_outputs();
  const std::vector<LoggedChange> changes = sound_log_lines(log);
  ASSERT_EQ(5u, changes.size());
  const int divisors[] = {1140, 1015, 905};  // C, D and E of octave 5
  const std::vector<std::int16_t> samples = wav_samples(wav);
  for (std::size_t note = 0; note < 3; ++note) {
    EXPECT_EQ("on " + std::to_string(divisors[note]), changes[note].what);
    const double length_ms = changes[note + 1].ms - changes[note].ms;
    // 500 units: the tenth tick edge after the note started.
    EXPECT_GT(length_ms, 9 * 54.925);
    EXPECT_LT(length_ms, 10 * 54.925 + 1);
    const double rate = rising_edge_rate(samples, frame_at_ms(changes[note].ms + 2),
                                         frame_at_ms(changes[note + 1].ms - 2));
    EXPECT_NEAR(1'193'182.0 / divisors[note], rate, 4.0) << "note " << note;
  }
  EXPECT_EQ("off", changes[3].what) << "the rest";
  EXPECT_EQ("off", changes[4].what) << "the end of the tune";
  EXPECT_TRUE(all_silent(samples, frame_at_ms(changes[3].ms + 1), samples.size()));
  fs::remove(wav);
  fs::remove(log);
}

TEST(SoundLog, WritesMillisecondsWithThreeDecimals) {
  const fs::path log = temporary("times.log");
  HostOptions options = testing::virtual_host_options();
  options.sound_log = log;
  HeadlessHost host(options, {}, nullptr);
  host.speaker_on(142);
  idle_until_ms(host, 1.5);
  host.speaker_off();
  idle_until_ms(host, 12'345.678);
  host.speaker_on(65535);
  host.speaker_on(0);
  host.close_outputs();
  host.speaker_off();
  EXPECT_EQ("0.000 on 142\n1.500 off\n12345.678 on 65535\n12345.678 on 0\n", read_bytes(log))
      << "nothing after the outputs were closed";
  fs::remove(log);
}

// A recording stops at the last whole sample its header can describe (here a limit of 1001
// bytes in place of the 2^32 - 37 of a real header) and says so; its header matches.
TEST(WavRecording, StopsAtTheLastWholeSampleTheHeaderCanDescribe) {
  const fs::path wav = temporary("limit.wav");
  OutputFailures failures;
  {
    WavRecorder recorder(wav.string(), failures, 1001);
    recorder.speaker_on(divisor_a4, 0);
    recorder.finish(1'000'000);
  }
  EXPECT_TRUE(failures.any());
  EXPECT_EQ(500u, wav_samples(wav).size());
  fs::remove(wav);
}

TEST(SoundOutputs, FilesThatCannotBeWrittenAreOutputFailures) {
  HostOptions options = testing::virtual_host_options();
  options.sound_log = "/nonexistent-kemu-dir/s.log";
  options.audio_file = "/nonexistent-kemu-dir/s.wav";
  HeadlessHost host(options, {}, nullptr);
  EXPECT_TRUE(host.output_failed());
  host.speaker_on(divisor_a4);
  host.speaker_off();
  host.close_outputs();
}

// The live path without sound hardware: SDL's disk driver writes what kemu sends to the
// device into a file, in the format asked for (S16, mono, 44100 Hz). The driver pulls a
// buffer, then sleeps for the buffer's length in whole milliseconds (11 for 11.6), so its
// file may run a few hundredths ahead of the time gone by; on a busy machine it wakes late
// and the file falls behind. So the tone's place and length in the file are bounded above
// by the host-clock times it was on, and its pitch is exact.
TEST(LiveAudio, DiskDriverReceivesTheToneAtItsPitch) {
  const fs::path raw = temporary("disk.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  HostOptions options = testing::virtual_host_options();
  options.clock_mode = ClockMode::real;
  double on_ms = 0.0;
  double off_ms = 0.0;
  {
    HeadlessHost host(options, {}, nullptr);
    idle_until_ms(host, 100);
    on_ms = host.elapsed_us() / 1000.0;
    host.speaker_on(divisor_a4);
    idle_until_ms(host, 500);
    host.speaker_off();
    off_ms = host.elapsed_us() / 1000.0;
    idle_until_ms(host, 700);
    host.close_outputs();
  }
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  const std::vector<std::int16_t> samples = samples_of(read_bytes(raw), 0);
  const auto loud = [](std::int16_t s) { return std::abs(s) > 1000; };
  const auto onset = static_cast<std::size_t>(std::find_if(samples.begin(), samples.end(), loud) -
                                              samples.begin());
  const auto offset = static_cast<std::size_t>(
      samples.rend() - std::find_if(samples.rbegin(), samples.rend(), loud));
  ASSERT_LT(onset, offset) << "the tone reached the device";
  const double onset_ms = onset * 1000.0 / sample_rate;
  const double length_ms = (offset - onset) * 1000.0 / sample_rate;
  std::printf("disk device: tone from %.1f ms for %.1f ms (on from %.1f ms for %.1f ms)\n",
              onset_ms, length_ms, on_ms, off_ms - on_ms);
  const double buffer_ms = 512 * 1000.0 / sample_rate;
  EXPECT_GT(onset, 0u) << "silence before the tone";
  EXPECT_LT(offset, samples.size()) << "silence after it";
  const double ahead = 1.1;
  EXPECT_LE(onset_ms, on_ms * ahead + buffer_ms);
  EXPECT_LE(length_ms, (off_ms - on_ms) * ahead + 2 * buffer_ms);
  ASSERT_GT(length_ms, 40.0) << "enough of the tone to measure its pitch";
  EXPECT_NEAR(a4_hz, rising_edge_rate(samples, onset + frame_at_ms(10), offset - frame_at_ms(10)),
              5.0);
  fs::remove(raw);
}

struct ProgramEndCase {
  const char* what;
  std::string script;
  std::string keys;
  bool terminate;  // SIGTERM while the script waits
  int exit_status;
};

class ProgramEnd : public ::testing::TestWithParam<ProgramEndCase> {};

// Waits up to ten seconds for a file to hold a text.
void await_text(const fs::path& file, std::string_view text) {
  for (int tries = 0; tries < 1000 && read_bytes(file).find(text) == std::string::npos; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Runs kemu in `directory`, on the virtual clock unless a signal is to break into a wait:
// that wait lasts on the real clock, since without a window a wait that no typed key could
// end stops at once. Gives the status waitpid reports.
int run_kemu(const fs::path& directory, const ProgramEndCase& c) {
  const std::string clock = c.terminate ? "--clock=real" : "--clock=virtual";
  const pid_t child =
      kemu::testing::start_kemu({clock, "--mute", "--console=off", "--console-log=t.con",
                                 "--audio=t.wav", "--sound-log=t.log", "--keys=" + c.keys, "t.kem"},
                                [&] {
                                  if (chdir(directory.c_str()) != 0) _exit(127);
                                  std::freopen("/dev/null", "wb", stdout);
                                  std::freopen("/dev/null", "wb", stderr);
                                });
  if (c.terminate) {
    // The script says when it waits; a busy machine may take its time to get there.
    await_text(directory / "t.con", "a=0");
    kill(child, SIGTERM);
  }
  return kemu::testing::wait_status(child);
}

// However the program ends, a tone left by music sounds to the end of the recording, which
// is complete, and the log has no entry for the end.
TEST_P(ProgramEnd, LeavesACompleteRecordingAndNoLogEntry) {
  const ProgramEndCase& c = GetParam();
  const fs::path directory = temporary("end");
  fs::create_directories(directory);
  std::ofstream(directory / "t.kem") << c.script;
  const int status = run_kemu(directory, c);
  if (c.terminate) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << c.what;
  } else {
    EXPECT_TRUE(WIFEXITED(status)) << c.what;
    EXPECT_EQ(c.exit_status, WEXITSTATUS(status)) << c.what;
  }
  const std::vector<LoggedChange> changes = sound_log_lines(directory / "t.log");
  ASSERT_FALSE(changes.empty()) << c.what;
  EXPECT_EQ("on 1355", changes.back().what) << c.what;
  const std::vector<std::int16_t> samples = wav_samples(directory / "t.wav");
  ASSERT_GT(samples.size(), frame_at_ms(changes.back().ms + 20)) << c.what;
  const std::size_t end = samples.size();
  EXPECT_NEAR(a4_hz, rising_edge_rate(samples, end - frame_at_ms(10), end), 120.0) << c.what;
  fs::remove_all(directory);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramEnd,
    ::testing::Values(
        ProgramEndCase{"end of the scripts", "music \"O4A\"\nwait 300\n", "", false, 0},
        ProgramEndCase{"Ctrl-Break", "music \"O4A\"\npause\n", "@400 ctrl-break", false, 0},
        ProgramEndCase{"division by zero", "music \"O4A\"\nwait 300\na=1/0\n", "", false, 1},
        // A key due in an hour keeps the pause waiting for the signal.
        ProgramEndCase{"SIGTERM", "music \"O4A\"\nwait 100\ndebug a\npause\n", "@3600000 space",
                       true, 0}));

}  // namespace
}  // namespace kemu::platform
