// The headless backend: the machine kept in memory, keys typed from a key script, time
// from the real or the virtual clock, the speaker live and in files. The window backend builds on
// it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/show_recording.h"
#include "platform/capture/slides.h"
#include "platform/capture/trace_output.h"
#include "platform/clock/host_clock.h"
#include "platform/console/console_sink.h"
#include "platform/files/dos_names.h"
#include "platform/files/file_replace.h"
#include "platform/host.h"
#include "platform/keys/key_buffer.h"
#include "platform/keys/key_script.h"
#include "platform/options/host_options.h"
#include "platform/output_files.h"
#include "platform/programs/program_runner.h"
#include "platform/screen/screen_memory.h"
#include "platform/screen/text_screen.h"
#include "platform/sound/speaker.h"
#include "platform/system/held_directory.h"
#include "platform/system/host_signals.h"

namespace kemu::platform {

// The polls the interpreter may count down between two looks of the host.
inline constexpr std::int64_t quiet_stretch_polls = 1024;

class HeadlessHost : public Host {
 public:
  // `typed_keys` come from a parsed key script; `console_log` may be null.
  HeadlessHost(const HostOptions& options, std::vector<TypedKey> typed_keys,
               FilePointer console_log);
  ~HeadlessHost() override;
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  void console_write(std::string_view bytes) override;
  void standard_output(std::string_view bytes) override;
  void standard_error(std::string_view bytes) override;
  bool standard_error_is_terminal() override;

  ScreenMemory& screen_memory() override { return screen_; }
  std::uint8_t get_video_mode() override { return text_screen_.video_mode(); }
  void set_video_mode(std::uint8_t mode) override { text_screen_.set_video_mode(mode); }
  void set_cursor_shape(std::uint8_t start_line, std::uint8_t end_line) override {
    text_screen_.set_cursor_shape(start_line, end_line);
  }
  void set_cursor_position(std::uint8_t column, std::uint8_t row) override {
    text_screen_.set_cursor_position(column, row);
  }
  std::uint8_t text_columns() override { return text_grid_columns; }
  std::uint8_t text_last_row() override { return text_grid_last_row; }
  void end_of_script_run() override;
  void picture_held() override;
  const TextScreen& text_screen() const { return text_screen_; }

  bool break_flag() override {
    poll();
    return break_flag_;
  }
  void clear_break_flag() override { break_flag_ = false; }

  std::uint16_t keys_pending() override;
  std::uint16_t take_key() override;
  bool key_may_come() override;
  void flush_keys() override;
  std::optional<std::uint8_t> console_read_byte() override;

  std::uint32_t read_ticks() override;
  void idle_until_tick(std::uint32_t tick) override;
  void idle_until_us(std::int64_t at_us) override;
  std::int64_t elapsed_us() override;
  std::int64_t calendar_time() override;

  void speaker_on(std::uint16_t divisor) override;
  void speaker_off() override;

  FilePointer open_file(std::string_view dos_name, FileMode mode) override;
  FilePointer open_script(std::string_view name) override;
  std::string file_error() override { return file_error_; }
  ScriptEncoding script_encoding() override { return script_encoding_; }
  std::vector<FoundFile> find_files(std::string_view dos_pattern) override;
  std::optional<std::string> current_directory() override;
  bool select_drive(int drive) override;
  bool change_directory(std::string_view dos_path) override;
  ReplaceOutcome replace_file(std::string_view dos_name, std::string_view contents,
                              std::string_view required_head) override;

  std::optional<std::string> find_program(std::string_view dos_name) override;
  std::optional<std::string> find_program_in(std::string_view directory,
                                             std::string_view name) override;
  void run_program(const std::string& host_path,
                   const std::vector<std::string>& arguments) override;
  bool built_in_programs_serve() override { return built_in_programs_serve_; }
  bool programs_refused() override { return programs_refused_; }
  void run_built_in(const BuiltInProgram& program,
                    const std::vector<std::string>& arguments) override;

  std::string program_path() override;
  SharedChannels& shared_channels() override { return memfd_shared_channels(); }

  void close_outputs() override;
  bool output_failed() const override { return output_failures_.any(); }
  // The program is about to end, its outputs closed. With --hold, a backend that shows the
  // screen keeps it until the user has seen it; `fault_at` is "NAME:LINE" (or "NAME") when
  // a script stopped on a fault, else empty. Nothing to hold here.
  virtual void hold_the_end(const std::string& /*fault_at*/) {}
  OutputFailures& output_failures() { return output_failures_; }
  TraceRequest trace_request() const override { return traces_.request(); }
  void write_trace(TraceKind kind, std::string_view line) override { traces_.write(kind, line); }
  // A caught SIGINT types a Ctrl-Break at the next poll; SIGTERM and SIGHUP end the program.
  static bool host_signal_pending() { return HostSignals::pending(); }

 protected:
  // One poll: time moves on (virtual clock), typed keys and a host interrupt arrive. Every
  // statement polls once; the polls until the next thing that can happen are left to the
  // interpreter to count (Host::poll_break_flag), so most statements do not call the host.
  void poll() {
    clock_.poll_step();
    if (keys_left_to_type_) deliver_due_keys();
    if (host_signal_pending()) take_host_signals();
    if (poll_hooks_) run_poll_hooks();
    grant_quiet_polls();
  }
  // The most polls in a row a backend lets go by without after_poll. Signals are looked at
  // in the polls between, so this also bounds how long a signal waits: a few microseconds.
  virtual std::int64_t longest_quiet_stretch() const { return quiet_stretch_polls; }

  // What a backend that presents the machine adds. After every poll (keep it cheap; called
  // only once a backend asks for it with want_poll_hooks):
  virtual void after_poll() {}
  // Before the process idles: the screen as it is now should be seen.
  virtual void before_idle() {}
  // The real clock's sleep until host time `wake_us`; it may end early when the host has
  // news (a key, a signal).
  virtual void sleep_real_until(std::int64_t wake_us) { clock_.advance_to(wake_us); }
  // The virtual clock's sleep while nothing lies ahead: until the host has news.
  virtual void await_news();
  // A script's file (a variable file) now holds new bytes at host path `path`.
  virtual void file_replaced(const std::filesystem::path& /*path*/) {}

  void want_poll_hooks() { poll_hooks_ = true; }
  // A key stroke from the host's keyboard: joins the buffer, or raises the break flag.
  void type_host_key(std::uint16_t key_word) { type_key(TypedKey{.key_word = key_word}); }
  void press_ctrl_break() { type_key(TypedKey{.ctrl_break = true}); }
  // Stops the program as a Ctrl-Break stops a script, and keeps the break raised, so that
  // no later script runs either.
  void stop_program();
  std::int64_t now_us() const { return clock_.now_us(); }
  const ScreenMemory& screen() const { return screen_; }
  // Saves the screen as a PNG under the first free name kemu-N.png in the capture directory
  // (--capture-dir, else the directory kemu started in), and says the name on standard error.
  void save_screen_as_png();
  // A Ctrl-Break came while the script opened last was loaded or run, or was pending when it
  // was opened: that script was stopped by the user.
  bool last_script_met_ctrl_break() const { return ctrl_break_since_script_opened_; }

 private:
  // --safe: the DOS drives are confined to the mounted directories.
  void confine_files();
  void run_poll_hooks();
  // Lets the interpreter count down the polls before the next key, frame or deadline is due;
  // none while the break flag is up or a signal waits, or on the real clock when a poll
  // must read it.
  void grant_quiet_polls();
  std::int64_t quiet_polls_ahead() const;
  // Records a frame when one is due and stops the program when its time is up.
  void watch_time();
  void start_recording(const HostOptions& options);
  void record_frame();
  std::int64_t max_time_deadline_us() const;
  // How long a started program may run before the time limit stops it (real clock only).
  std::optional<std::int64_t> program_time_limit_us() const;
  void sleep_until(std::int64_t wake_us);
  std::int64_t next_typed_key_us() const;
  // The first look at the keyboard: the keys that count from it get their times.
  void look_at_keyboard() {
    if (awaiting_first_look_) start_keys_of_first_look();
  }
  void start_keys_of_first_look();
  void deliver_due_keys();
  void type_key(const TypedKey& key);
  void take_host_signals();
  void take_interrupt_signal();
  void take_termination_signal();

  HostClock clock_;
  KeyBuffer keys_;
  ConsoleInput console_input_;
  std::vector<TypedKey> typed_keys_;
  std::size_t next_typed_key_ = 0;
  bool keys_left_to_type_ = false;
  // The typed keys wait for the first look at the keyboard (see TypedKey::from_first_look).
  bool awaiting_first_look_ = false;
  std::optional<std::uint16_t> auto_key_;
  bool break_flag_ = false;
  HostSignals signals_;
  OutputFailures output_failures_;
  TraceOutputs traces_;
  ConsoleSink console_;
  Speaker speaker_;
  ScreenMemory screen_{};
  TextScreen text_screen_{screen_};
  DosFileSystem files_;
  std::string file_error_;
  std::unique_ptr<ProgramRunner> runner_ = std::make_unique<LinuxProgramRunner>();
  bool built_in_programs_serve_;
  bool programs_refused_;
  std::optional<std::string> screenshot_pattern_;
  HeldDirectory start_directory_;
  std::filesystem::path capture_directory_;
  int script_runs_ = 0;
  DiskSpace disk_space_;
  std::optional<std::int64_t> max_time_us_;
  ScriptEncoding script_encoding_;
  std::unique_ptr<ShowRecording> recorder_;
  std::optional<SlideCollector> slides_;
  std::int64_t next_frame_us_ = 0;
  bool poll_hooks_ = false;
  bool stopping_ = false;
  bool ctrl_break_since_script_opened_ = false;
};

}  // namespace kemu::platform
