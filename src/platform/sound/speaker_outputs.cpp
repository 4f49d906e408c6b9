// The sound log and the WAV recorder.
#include "platform/sound/speaker_outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/sound/speaker_track.h"

namespace kemu::platform {

namespace {

constexpr std::int64_t us_per_ms = 1000;
constexpr std::int64_t us_per_s = 1'000'000;
constexpr std::size_t wav_header_size = 44;
constexpr std::uint16_t bytes_per_frame = 2;

constexpr std::size_t render_chunk_frames = 4096;

void put_u16(std::vector<unsigned char>& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<unsigned char>(value & 0xFF));
  bytes.push_back(static_cast<unsigned char>(value >> 8));
}

void put_u32(std::vector<unsigned char>& bytes, std::uint32_t value) {
  put_u16(bytes, static_cast<std::uint16_t>(value & 0xFFFF));
  put_u16(bytes, static_cast<std::uint16_t>(value >> 16));
}

void put_text(std::vector<unsigned char>& bytes, const char* text) {
  for (; *text; ++text)
    bytes.push_back(static_cast<unsigned char>(*text));
}

std::vector<unsigned char> wav_header(std::uint32_t data_size) {
  std::vector<unsigned char> header;
  put_text(header, "RIFF");
  put_u32(header, data_size + static_cast<std::uint32_t>(wav_header_size - 8));
  put_text(header, "WAVEfmt ");
  put_u32(header, 16);  // size of the format chunk
  put_u16(header, 1);   // PCM
  put_u16(header, 1);   // mono
  put_u32(header, WavRecorder::sample_rate);
  put_u32(header, WavRecorder::sample_rate * bytes_per_frame);
  put_u16(header, bytes_per_frame);
  put_u16(header, 16);  // bits per sample
  put_text(header, "data");
  put_u32(header, data_size);
  return header;
}

std::uint64_t frame_at(std::int64_t at_us) {
  return static_cast<std::uint64_t>(std::max<std::int64_t>(0, at_us)) * WavRecorder::sample_rate /
         us_per_s;
}

FilePointer open_for_writing(const std::string& file_name, OutputFailures& failures) {
  FilePointer file(std::fopen(file_name.c_str(), "wb"));
  if (!file) failures.report_errno(file_name);
  return file;
}

// Cuts a part of a sample off the end of an open WAV file (and what lies beyond
// `frame_limit`) and writes the header for the samples left. That needs no more room: the
// header's bytes are there already. False when the file could not be set right.
bool describe_whole_samples(int descriptor, std::uint64_t frame_limit) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return false;
  const std::uint64_t size = static_cast<std::uint64_t>(status.st_size);
  const std::uint64_t frames = std::min<std::uint64_t>(
      frame_limit, size > wav_header_size ? (size - wav_header_size) / bytes_per_frame : 0);
  const std::uint64_t data_bytes = frames * bytes_per_frame;
  const auto header = wav_header(static_cast<std::uint32_t>(data_bytes));
  return ftruncate(descriptor, static_cast<off_t>(wav_header_size + data_bytes)) == 0 &&
         pwrite(descriptor, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
}

}  // namespace

SoundLog::SoundLog(const std::string& file_name, OutputFailures& failures)
    : file_name_(file_name), failures_(failures), file_(open_for_writing(file_name, failures)) {}

void SoundLog::speaker_on(std::uint16_t divisor, std::int64_t at_us) {
  write_line(at_us, "on " + std::to_string(divisor));
}

void SoundLog::speaker_off(std::int64_t at_us) {
  write_line(at_us, "off");
}

// Each line is flushed at once, so the log is complete however the program ends.
void SoundLog::write_line(std::int64_t at_us, const std::string& what) {
  if (!file_) return;
  const int written =
      std::fprintf(file_.get(), "%lld.%03lld %s\n", static_cast<long long>(at_us / us_per_ms),
                   static_cast<long long>(at_us % us_per_ms), what.c_str());
  if (written < 0 || std::fflush(file_.get()) != 0) {
    failures_.report_errno(file_name_);
    file_.reset();
  }
}

WavRecorder::WavRecorder(const std::string& file_name, OutputFailures& failures,
                         std::uint64_t data_limit_bytes)
    : file_name_(file_name),
      failures_(failures),
      file_(open_for_writing(file_name, failures)),
      frame_limit_(data_limit_bytes / bytes_per_frame) {
  if (!file_) return;
  seekable_ = std::fseek(file_.get(), 0, SEEK_END) == 0;
  if (!(seekable_ ? update_header() : write_streaming_header())) fail();
}

void WavRecorder::speaker_on(std::uint16_t divisor, std::int64_t at_us) {
  render_until(at_us);
  wave_.tone_on(divisor);
}

void WavRecorder::speaker_off(std::int64_t at_us) {
  render_until(at_us);
  wave_.tone_off();
}

void WavRecorder::finish(std::int64_t at_us) {
  render_until(at_us);
  file_.reset();
}

void WavRecorder::render_until(std::int64_t at_us) {
  if (!file_) return;
  const std::uint64_t end_frame = frame_at(at_us);
  std::array<float, render_chunk_frames> samples;
  bool wrote = false;
  while (frames_written_ < end_frame) {
    if (frames_written_ == frame_limit_) {
      errno = EFBIG;  // a longer recording has sizes its header cannot hold
      return fail();
    }
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(
        {render_chunk_frames, end_frame - frames_written_, frame_limit_ - frames_written_}));
    wave_.render(std::span(samples).first(count));
    if (!write_samples(std::span(samples).first(count))) return fail();
    // Kept up to date chunk by chunk: the header describes the data however the run ends.
    if (seekable_ && !update_header()) return fail();
    wrote = true;
  }
  if (wrote && !seekable_ && std::fflush(file_.get()) != 0) fail();
}

bool WavRecorder::write_samples(std::span<const float> samples) {
  std::vector<unsigned char> bytes;
  bytes.reserve(samples.size() * bytes_per_frame);
  for (const float sample : samples)
    put_u16(bytes, static_cast<std::uint16_t>(to_pcm16(sample)));
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) return false;
  frames_written_ += samples.size();
  return true;
}

// Writes the header with the sizes of the data so far, then returns to the end of the file.
bool WavRecorder::update_header() {
  const auto header = wav_header(static_cast<std::uint32_t>(frames_written_ * bytes_per_frame));
  std::FILE* file = file_.get();
  return std::fseek(file, 0, SEEK_SET) == 0 &&
         std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
         std::fseek(file, 0, SEEK_END) == 0 && std::fflush(file) == 0;
}

bool WavRecorder::write_streaming_header() {
  const auto header = wav_header(static_cast<std::uint32_t>(wav_largest_data_bytes));
  return std::fwrite(header.data(), 1, header.size(), file_.get()) == header.size();
}

// Says the failure, closes the file and, when it is seekable, makes its header describe the
// whole samples that reached it.
void WavRecorder::fail() {
  failures_.report_errno(file_name_);
  const int descriptor = seekable_ ? dup(fileno(file_.get())) : -1;
  file_.reset();
  if (descriptor < 0) return;
  describe_whole_samples(descriptor, frame_limit_);
  close(descriptor);
}

}  // namespace kemu::platform
