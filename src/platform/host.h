// The one interface through which the interpreter reaches the machine: console, keyboard
// buffer, Ctrl-Break flag, clock, speaker, DOS-style files and the program's own path. Every
// backend (headless, window) implements it; the interpreter core includes nothing else of the host.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kemu::platform {

// A file opened through the DOS name mapper; closed when the pointer goes.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

enum class FileMode { read_binary, write_binary };

// One match of a directory search: the name as DOS reports it (capitals, no directory).
struct FoundFile {
  std::string name;
  std::uint32_t size = 0;
  std::uint16_t dos_date = 0;
  std::uint16_t dos_time = 0;
};

// One polling pass of the emulated machine (a look at the tick count and one at the
// Ctrl-Break flag) lasts this long; timed loops count passes by host-clock time.
constexpr std::int64_t polling_pass_us = 40;

// The deadline of an idle wait that only a key or a Ctrl-Break ends.
constexpr std::int64_t no_deadline_us = INT64_MAX;

class Host {
 public:
  virtual ~Host() = default;

  // Console output (DOS direct console output): unbuffered, in order, bytes unchanged.
  virtual void console_write(std::string_view bytes) = 0;
  virtual void standard_output(std::string_view bytes) = 0;
  virtual void standard_error(std::string_view bytes) = 0;

  // The BIOS Ctrl-Break flag. Reading it is a poll: it lets time pass and typed keys arrive.
  virtual bool break_flag() = 0;
  virtual void clear_break_flag() = 0;

  // The BIOS keyboard buffer: key words (character code low, scan code high).
  // Each call is a poll. take_key gives the oldest key (0 when none) and then flushes.
  virtual std::uint16_t keys_pending() = 0;
  virtual std::uint16_t take_key() = 0;
  virtual void flush_keys() = 0;
  // Console input without echo, as DOS gives it: the next byte, or nothing when no key
  // waits; an extended key gives 0 first and its scan code at the next read.
  virtual std::optional<std::uint8_t> console_read_byte() = 0;

  // The BIOS tick count (18.2 a second); reading it is a poll.
  virtual std::uint32_t read_ticks() = 0;
  // Waits without burning the processor until the tick count reaches `tick` (or is set back
  // at midnight) or a key or a Ctrl-Break may have arrived; callers re-check their condition
  // afterwards.
  virtual void idle_until_tick(std::uint32_t tick) = 0;
  // The same until host-clock time `at_us`; with no_deadline_us, until a key or a Ctrl-Break.
  virtual void idle_until_us(std::int64_t at_us) = 0;
  // Host-clock time since the program started, in microseconds; not a poll.
  virtual std::int64_t elapsed_us() = 0;
  // Calendar time in whole POSIX seconds.
  virtual std::int64_t calendar_time() = 0;

  // The PC speaker: a square wave of 1193182 / divisor Hz from now until switched off.
  // A new divisor while it sounds changes the pitch without a break.
  virtual void speaker_on(std::uint16_t divisor) = 0;
  virtual void speaker_off() = 0;

  // DOS files: names are Shift-JIS bytes and go through the name mapper at every use.
  virtual FilePointer open_file(std::string_view dos_name, FileMode mode) = 0;
  // Ordinary files matching a DOS wildcard pattern, in a fixed order.
  virtual std::vector<FoundFile> find_files(std::string_view dos_pattern) = 0;

  // The running program's own path, as the default script name is built from it.
  virtual std::string program_path() = 0;

  // The program ends: the live sound stops and the recordings are completed. Outputs that
  // fail here count for output_failed.
  virtual void close_outputs() = 0;

  // True when an output file (console log, mirror, screenshot, recording) could not be
  // opened or written; the program then ends with exit status 3.
  virtual bool output_failed() const = 0;
};

}  // namespace kemu::platform
