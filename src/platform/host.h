// The one interface through which the interpreter reaches the machine: console, screen
// memory and video services, keyboard buffer, Ctrl-Break flag, clock, speaker, DOS-style
// files and the program's own path. Every backend (headless, window) implements it; the
// interpreter core includes nothing else of the host.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/script_encoding.h"
#include "platform/screen/screen_memory.h"
#include "platform/shared/shared_channels.h"

namespace kemu::platform {

struct BuiltInProgram;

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

// How a whole-file replacement ended.
enum class ReplaceOutcome {
  replaced,
  refused,        // the existing file does not begin as required; it is left as it was
  cannot_create,  // no new file can be made there
  cannot_write,   // writing or moving the new file failed; the old file is left as it was
};

// One polling pass of the emulated machine (a look at the tick count and one at the
// Ctrl-Break flag) lasts this long; timed loops count passes by host-clock time.
constexpr std::int64_t polling_pass_us = 40;

// The deadline of an idle wait that only a key or a Ctrl-Break ends.
constexpr std::int64_t no_deadline_us = INT64_MAX;

// The execution traces a run writes: one of every statement, one of the jumps alone.
enum class TraceKind { statements, jumps };
struct TraceRequest {
  bool statements = false;
  bool jumps = false;
  bool any() const { return statements || jumps; }
};

class Host {
 public:
  virtual ~Host() = default;

  // Console output (DOS direct console output): unbuffered, in order, bytes unchanged.
  virtual void console_write(std::string_view bytes) = 0;
  virtual void standard_output(std::string_view bytes) = 0;
  virtual void standard_error(std::string_view bytes) = 0;
  // Whether standard error is a terminal, where a progress display belongs.
  virtual bool standard_error_is_terminal() = 0;

  // The graphics screen's memory (CGA layout): the interpreter reads and writes its bytes
  // directly; the backend presents them. The reference stays valid as long as the host.
  virtual ScreenMemory& screen_memory() = 0;
  // BIOS video services. The machine starts in text mode 3; setting a mode puts the text
  // cursor at the top left cell and leaves the screen's bytes as they are.
  virtual std::uint8_t get_video_mode() = 0;
  virtual void set_video_mode(std::uint8_t mode) = 0;
  // Start line 0x20 hides the cursor.
  virtual void set_cursor_shape(std::uint8_t start_line, std::uint8_t end_line) = 0;
  // The next console output starts at that text cell.
  virtual void set_cursor_position(std::uint8_t column, std::uint8_t row) = 0;
  // The text grid of the screen: 80 columns, last row 24.
  virtual std::uint8_t text_columns() = 0;
  virtual std::uint8_t text_last_row() = 0;
  // One script run has ended and the machine is restored: the backend may record the
  // screen as the run left it.
  virtual void end_of_script_run() = 0;
  // The script begins to hold the picture for a while (a long wait, a wait for a key): the
  // backend may save it as a slide.
  virtual void picture_held() {}

  // The BIOS Ctrl-Break flag. Reading it is a poll: it lets time pass and typed keys arrive.
  virtual bool break_flag() = 0;
  // The same poll, for the interpreter's loops. A backend may know that the next polls will
  // find nothing to do (no key due, no deadline, the flag down): those are counted down here
  // instead of called, and the backend's clock counts each as a poll.
  bool poll_break_flag() {
    if (--quiet_polls_ >= 0) return false;
    // None was left: this poll goes to the backend.
    quiet_polls_ = 0;
    return break_flag();
  }
  virtual void clear_break_flag() = 0;
  // For the executor, which counts the quiet polls down in a register while it runs
  // statements that reach nothing of the host: the count to start from, and what is left of
  // it, given back before anything else reaches the host.
  std::int64_t quiet_polls() const { return quiet_polls_; }
  void give_back_quiet_polls(std::int64_t polls) { quiet_polls_ = polls; }

  // The BIOS keyboard buffer: key words (character code low, scan code high).
  // Each call is a poll. take_key gives the oldest key (0 when none) and then flushes.
  virtual std::uint16_t keys_pending() = 0;
  virtual std::uint16_t take_key() = 0;
  virtual void flush_keys() = 0;
  // A script waits for a key with no time limit and finds the buffer empty: true when a key
  // may still come (a person at a window, a typed key yet to arrive). A backend that types a
  // key for such waits puts it into the buffer here and answers true.
  virtual bool key_may_come() = 0;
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
  // A script named on the command line: the name is a host path when such a file exists
  // (names come from the shell), else a DOS name through the mapper.
  virtual FilePointer open_script(std::string_view name) = 0;
  // Why the last open_script or replace_file failed, as the system words it ("No such file
  // or directory", "disk full"); empty when it did not say.
  virtual std::string file_error() = 0;
  // The encoding the command line gave the scripts.
  virtual ScriptEncoding script_encoding() = 0;
  // Ordinary files matching a DOS wildcard pattern, in ascending order of their names.
  virtual std::vector<FoundFile> find_files(std::string_view dos_pattern) = 0;
  // Makes `contents` the whole new content of the file `dos_name` names, replacing an
  // existing file only while it begins with `required_head`. Nothing is lost on failure:
  // the old file stays as it was unless every byte of the new one was written.
  virtual ReplaceOutcome replace_file(std::string_view dos_name, std::string_view contents,
                                      std::string_view required_head) = 0;

  // DOS program execution. The host path of the executable file that `dos_name` names.
  virtual std::optional<std::string> find_program(std::string_view dos_name) = 0;
  // The executable file named `name` (a DOS name without a directory; letter case does not
  // matter) in the host directory `directory`.
  virtual std::optional<std::string> find_program_in(std::string_view directory,
                                                     std::string_view name) = 0;
  // Runs the program with `arguments` (its own name first) and waits until it ends. The
  // program has the terminal meanwhile: the backend neither reads it nor draws, and a
  // Ctrl-C typed meanwhile goes to the program, not to the script.
  virtual void run_program(const std::string& host_path,
                           const std::vector<std::string>& arguments) = 0;
  // Whether a program word that names a built-in program (platform/programs/
  // built_in_programs.h) starts that one, in place of any program file.
  virtual bool built_in_programs_serve() = 0;
  // Whether system and child are refused (--safe): they start no program file and no command
  // interpreter; only a built-in program runs.
  virtual bool programs_refused() = 0;
  // Runs the built-in program with `arguments` (its own name first) in this process, on the
  // host's DOS files and shared variable service, and waits until it ends.
  virtual void run_built_in(const BuiltInProgram& program,
                            const std::vector<std::string>& arguments) = 0;

  // Where the shared variable service is offered to the programs a script starts.
  virtual SharedChannels& shared_channels() = 0;

  // DOS drives and directories. The current drive and directory as "C:\DIR\SUB", or none
  // when the working directory lies on no drive.
  virtual std::optional<std::string> current_directory() = 0;
  // Selects drive `drive` (0 for A:); false, nothing changed, for a drive that is not there.
  virtual bool select_drive(int drive) = 0;
  // Changes the current directory of the drive the path names (the current one when it
  // names none) without selecting that drive; false, nothing changed, when it fails.
  virtual bool change_directory(std::string_view dos_path) = 0;

  // The running program's own path, as the default script name is built from it.
  virtual std::string program_path() = 0;

  // The program ends: the live sound stops and the recordings are completed. Outputs that
  // fail here count for output_failed.
  virtual void close_outputs() = 0;

  // True when an output file (console log, mirror, screenshot, recording) could not be
  // opened or written; the program then ends with exit status 3.
  virtual bool output_failed() const = 0;

  // The execution traces asked for (none unless a backend says so), and one line of one of
  // them, its line end included.
  virtual TraceRequest trace_request() const { return {}; }
  virtual void write_trace(TraceKind /*kind*/, std::string_view /*line*/) {}

 protected:
  // The polls poll_break_flag may still take without calling the backend.
  std::int64_t quiet_polls_ = 0;
};

}  // namespace kemu::platform
