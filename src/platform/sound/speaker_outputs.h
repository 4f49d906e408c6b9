// The files the speaker can be written to: a log of every speaker call, and a WAV recording
// rendered in host-clock time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"
#include "platform/output_files.h"
#include "platform/sound/square_wave.h"

namespace kemu::platform {

// One line a call: "MS on DIVISOR" or "MS off", MS the host-clock milliseconds since the
// program started, with three decimals.
class SoundLog {
 public:
  // A file that cannot be opened is an output failure; the log then stays empty.
  SoundLog(const std::string& file_name, OutputFailures& failures);
  void speaker_on(std::uint16_t divisor, std::int64_t at_us);
  void speaker_off(std::int64_t at_us);

 private:
  void write_line(std::int64_t at_us, const std::string& what);

  std::string file_name_;
  OutputFailures& failures_;
  FilePointer file_;
};

// The most data bytes a WAV header can describe: its RIFF size, 36 bytes more, is at most
// 2^32 - 1.
inline constexpr std::uint64_t wav_largest_data_bytes = 0xFFFFFFFFu - 36;

// The speaker rendered into a WAV file: mono, 16-bit, 44100 Hz, silence included. The header
// is brought up to date after every write, so the file is valid wherever it ends. A pipe gets
// the streaming header once, with the largest sizes, as players expect there.
class WavRecorder {
 public:
  static constexpr int sample_rate = 44100;

  // `data_limit_bytes` bounds the recording (the sizes of a WAV header are 32 bits); it stops
  // at the last whole sample within it, said as a failure.
  WavRecorder(const std::string& file_name, OutputFailures& failures,
              std::uint64_t data_limit_bytes = wav_largest_data_bytes);
  void speaker_on(std::uint16_t divisor, std::int64_t at_us);
  void speaker_off(std::int64_t at_us);
  // Renders up to `at_us` and closes the file; later calls do nothing.
  void finish(std::int64_t at_us);

 private:
  // Renders the wave up to the sample that `at_us` falls in.
  void render_until(std::int64_t at_us);
  bool write_samples(std::span<const float> samples);
  bool update_header();
  bool write_streaming_header();
  void fail();

  std::string file_name_;
  OutputFailures& failures_;
  FilePointer file_;
  SquareWave wave_{sample_rate};
  std::uint64_t frames_written_ = 0;
  std::uint64_t frame_limit_;
  bool seekable_ = true;
};

}  // namespace kemu::platform
