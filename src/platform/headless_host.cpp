// The headless backend. SIGINT (Ctrl-C in the host terminal) acts as the Ctrl-Break key,
// so a running script stops as it would on the palmtop; while a program started by the
// script runs, the Ctrl-C is that program's alone.
#include "platform/headless_host.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/capture/screenshot.h"
#include "platform/programs/built_in_programs.h"
#include "platform/programs/program_output.h"
#include "platform/programs/programs.h"
#include "platform/system/own_path.h"
#include "platform/system/terminal.h"

namespace kemu::platform {

namespace {

// The recording looks at the screen 50 times a second: GIF delays count in hundredths, and
// viewers show delays below two of them as slowly as ten.
constexpr std::int64_t recording_frame_us = 20'000;

// A mount as it stands when the working directory has no absolute path (it was removed).
std::map<char, std::filesystem::path> absolute_mounts(const HostOptions& options) {
  std::map<char, std::filesystem::path> mounts;
  for (const auto& [drive, directory] : options.mounts) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(directory, error);
    mounts[drive] = (error ? directory : absolute).lexically_normal();
  }
  return mounts;
}

// The system's words for an error number; a full disk is said plainly.
std::string error_text(int error) {
  return error == ENOSPC ? "disk full" : std::strerror(error);
}

}  // namespace

HeadlessHost::HeadlessHost(const HostOptions& options, std::vector<TypedKey> typed_keys,
                           FilePointer console_log)
    : clock_(options.clock_mode, options.start_time_s, quiet_polls_),
      typed_keys_(std::move(typed_keys)),
      keys_left_to_type_(!typed_keys_.empty()),
      awaiting_first_look_(keys_left_to_type_ && typed_keys_.front().from_first_look),
      auto_key_(options.auto_key),
      traces_(options, output_failures_),
      console_(options.console_mirror, std::move(console_log),
               options.console_log ? options.console_log->string() : "console log",
               output_failures_),
      speaker_(options, clock_, output_failures_),
      files_(absolute_mounts(options)),
      built_in_programs_serve_(options.built_in_programs || options.safe),
      programs_refused_(options.safe),
      screenshot_pattern_(options.screenshot),
      capture_directory_(options.capture_dir ? start_directory_.path() / *options.capture_dir
                                             : start_directory_.path()),
      disk_space_(options.disk_free_bytes),
      max_time_us_(options.max_time_us),
      script_encoding_(options.script_encoding) {
  if (options.record) start_recording(options);
  if (options.slides || options.contact_sheet)
    slides_.emplace(options.slides, options.contact_sheet, start_directory_.path(),
                    output_failures_);
  // After the output files are opened: their names are the command line's.
  if (options.safe) confine_files();
  poll_hooks_ = recorder_ || max_time_us_;
}

// A script starts on a drive: in C:\ when kemu's working directory lies on none.
void HeadlessHost::confine_files() {
  files_.confine();
  if (!files_.current_directory_name()) files_.change_directory("C:\\");
}

HeadlessHost::~HeadlessHost() {
  close_outputs();
}

void HeadlessHost::console_write(std::string_view bytes) {
  console_.write(bytes);
  text_screen_.write(bytes);
}

void HeadlessHost::standard_output(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

void HeadlessHost::standard_error(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

bool HeadlessHost::standard_error_is_terminal() {
  return is_terminal_standard_error();
}

void HeadlessHost::end_of_script_run() {
  ++script_runs_;
  if (recorder_) record_frame();
  picture_held();
  if (!screenshot_pattern_) return;
  // Relative names are taken from the directory kemu started in, which scripts may leave.
  const std::string name = screenshot_name(*screenshot_pattern_, script_runs_);
  save_screenshot((start_directory_.path() / name).string(), name, screen_, output_failures_);
}

void HeadlessHost::picture_held() {
  if (slides_) slides_->picture_held(screen_, clock_.now_us());
}

std::uint16_t HeadlessHost::keys_pending() {
  look_at_keyboard();
  poll();
  return static_cast<std::uint16_t>(keys_.size());
}

std::uint16_t HeadlessHost::take_key() {
  look_at_keyboard();
  poll();
  const std::optional<std::uint16_t> key = keys_.pop();
  keys_.flush();
  return key.value_or(0);
}

// Without a window the typed keys are the only ones; --auto-key types its key instead of a
// wait that would never end.
bool HeadlessHost::key_may_come() {
  if (keys_left_to_type_) return true;
  if (!auto_key_) return false;
  keys_.push(*auto_key_);
  return true;
}

void HeadlessHost::start_keys_of_first_look() {
  const std::int64_t now_us = clock_.now_us();
  for (TypedKey& key : typed_keys_) {
    if (key.from_first_look) key.at_us += now_us;
  }
  awaiting_first_look_ = false;
}

void HeadlessHost::flush_keys() {
  keys_.flush();
}

std::optional<std::uint8_t> HeadlessHost::console_read_byte() {
  look_at_keyboard();
  poll();
  return console_input_.read_byte(keys_);
}

std::uint32_t HeadlessHost::read_ticks() {
  poll();
  return clock_.ticks();
}

void HeadlessHost::idle_until_tick(std::uint32_t tick) {
  const std::uint32_t ticks_now = clock_.ticks();
  if (tick <= ticks_now) return;
  // A count past the day's last tick is reached when the count is set back at midnight.
  const std::uint32_t ticks_to_go = std::min(tick, bios_ticks_per_day) - ticks_now;
  idle_until_us(HostClock::us_for_tick(clock_.ticks_since_start() + ticks_to_go));
}

void HeadlessHost::idle_until_us(std::int64_t at_us) {
  if (recorder_) record_frame();
  before_idle();
  if (!host_signal_pending())
    sleep_until(std::min({at_us, next_typed_key_us(), max_time_deadline_us()}));
  deliver_due_keys();
  take_host_signals();
  if (poll_hooks_) run_poll_hooks();
  grant_quiet_polls();
}

// The real clock sleeps at most to the next tick edge, so a signal that slips in just before
// the sleep begins delays nothing for long. The virtual clock jumps; with nothing ahead of it
// the process sleeps until a signal.
void HeadlessHost::sleep_until(std::int64_t wake_us) {
  if (clock_.mode() == ClockMode::real) {
    const std::int64_t next_edge_us = HostClock::us_for_tick(clock_.ticks_since_start() + 1);
    sleep_real_until(std::min(wake_us, next_edge_us));
  } else if (wake_us == no_deadline_us) {
    await_news();
  } else {
    clock_.advance_to(wake_us);
  }
}

std::int64_t HeadlessHost::next_typed_key_us() const {
  if (awaiting_first_look_) return no_deadline_us;
  if (next_typed_key_ < typed_keys_.size()) return typed_keys_[next_typed_key_].at_us;
  return no_deadline_us;
}

std::int64_t HeadlessHost::elapsed_us() {
  return clock_.now_us();
}

std::int64_t HeadlessHost::calendar_time() {
  poll();
  return clock_.calendar_time_s();
}

void HeadlessHost::speaker_on(std::uint16_t divisor) {
  speaker_.on(divisor);
}

void HeadlessHost::speaker_off() {
  speaker_.off();
}

void HeadlessHost::close_outputs() {
  speaker_.finish();
  if (slides_) slides_->finish();
  traces_.finish();
  if (recorder_) {
    record_frame();
    recorder_->finish(clock_.now_us());
  }
}

FilePointer HeadlessHost::open_file(std::string_view dos_name, FileMode mode) {
  return files_.open(dos_name, mode);
}

// A relative host path is taken from the working directory, or under --safe, which may
// have left it for C:\, from the directory kemu started in.
FilePointer HeadlessHost::open_script(std::string_view name) {
  ctrl_break_since_script_opened_ = break_flag_;
  const std::filesystem::path host_path =
      programs_refused_ ? start_directory_.path() / std::string(name) : std::filesystem::path(name);
  std::error_code error;
  if (!name.empty() && std::filesystem::is_regular_file(host_path, error)) {
    if (FilePointer file{std::fopen(host_path.c_str(), "rb")}) return file;
    file_error_ = error_text(errno);
    return nullptr;
  }
  FilePointer file = files_.open(name, FileMode::read_binary);
  // A name that is no host file and that the name mapper finds nothing for.
  if (!file) file_error_ = error_text(ENOENT);
  return file;
}

std::vector<FoundFile> HeadlessHost::find_files(std::string_view dos_pattern) {
  return files_.find_files(dos_pattern);
}

std::optional<std::string> HeadlessHost::current_directory() {
  return files_.current_directory_name();
}

bool HeadlessHost::select_drive(int drive) {
  return files_.select_drive(drive);
}

bool HeadlessHost::change_directory(std::string_view dos_path) {
  return files_.change_directory(dos_path);
}

ReplaceOutcome HeadlessHost::replace_file(std::string_view dos_name, std::string_view contents,
                                          std::string_view required_head) {
  const std::optional<std::filesystem::path> path = files_.path_for_create(dos_name);
  file_error_.clear();
  std::error_code error;
  if (!path) return ReplaceOutcome::cannot_create;
  if (std::filesystem::is_directory(*path, error)) {
    file_error_ = error_text(EISDIR);
    return ReplaceOutcome::cannot_create;
  }
  errno = 0;
  const ReplaceOutcome outcome = replace_file_safely(*path, contents, required_head, disk_space_);
  if (outcome == ReplaceOutcome::replaced)
    file_replaced(*path);
  else if (errno != 0)
    file_error_ = error_text(errno);
  return outcome;
}

std::optional<std::string> HeadlessHost::find_program(std::string_view dos_name) {
  const std::optional<std::filesystem::path> path = files_.find_existing(dos_name);
  if (!path || !runner_->is_program_file(*path)) return std::nullopt;
  return path->string();
}

std::optional<std::string> HeadlessHost::find_program_in(std::string_view directory,
                                                         std::string_view name) {
  const std::optional<std::filesystem::path> path =
      files_.find_in_directory(std::filesystem::path(directory), name);
  if (!path || !runner_->is_program_file(*path)) return std::nullopt;
  return path->string();
}

// Time does not move meanwhile on the virtual clock: the wait is outside the script. A
// SIGTERM or SIGHUP, or the time limit on the real clock, stops the program: the outputs are
// completed at that moment, and once the program is gone the event ends kemu as it would
// during a wait.
void HeadlessHost::run_program(const std::string& host_path,
                               const std::vector<std::string>& arguments) {
  const ProgramWatch watch{.stop_requested = [] { return HostSignals::termination() != 0; },
                           .time_limit_us = program_time_limit_us(),
                           .on_stop = [this] { close_outputs(); }};
  runner_->run_and_wait(host_path, arguments, watch);
  take_host_signals();
  if (poll_hooks_) run_poll_hooks();
}

// The program's output goes where a started program's would: standard output, as UTF-8 on
// a terminal.
void HeadlessHost::run_built_in(const BuiltInProgram& program,
                                const std::vector<std::string>& arguments) {
  ProgramOutput output;
  const BuiltInContext context{
      .files = files_, .channels = shared_channels(), .output = [&output](std::string_view bytes) {
        output.write(bytes);
      }};
  program.main(std::span(arguments).subspan(1), context);
}

std::optional<std::int64_t> HeadlessHost::program_time_limit_us() const {
  if (clock_.mode() != ClockMode::real || max_time_deadline_us() == no_deadline_us)
    return std::nullopt;
  return std::max<std::int64_t>(0, max_time_deadline_us() - clock_.now_us());
}

std::string HeadlessHost::program_path() {
  return own_executable_path().value_or("KEMU.EXE");
}

void HeadlessHost::save_screen_as_png() {
  std::string name;
  for (int number = 1;; ++number) {
    name = "kemu-" + std::to_string(number) + ".png";
    std::error_code error;
    if (!std::filesystem::exists(capture_directory_ / name, error)) break;
  }
  if (save_screenshot((capture_directory_ / name).string(), name, screen_, output_failures_))
    std::fprintf(stderr, "kemu: saved the screen as %s\n", name.c_str());
}

void HeadlessHost::await_news() {
  HostSignals::await();
}

void HeadlessHost::stop_program() {
  stopping_ = true;
  poll_hooks_ = true;
  type_key(TypedKey{.at_us = clock_.now_us(), .key_word = 0, .ctrl_break = true});
}

void HeadlessHost::run_poll_hooks() {
  if (recorder_ || max_time_us_) watch_time();
  if (stopping_) break_flag_ = true;
  after_poll();
}

void HeadlessHost::grant_quiet_polls() {
  clock_.grant_quiet_polls(quiet_polls_ahead());
}

std::int64_t HeadlessHost::quiet_polls_ahead() const {
  if (break_flag_ || stopping_ || host_signal_pending()) return 0;
  const std::int64_t stretch = longest_quiet_stretch();
  if (!keys_left_to_type_ && !recorder_ && !max_time_us_) return stretch;
  if (clock_.mode() == ClockMode::real) return 0;
  std::int64_t next_event_us = std::min(next_typed_key_us(), max_time_deadline_us());
  if (recorder_) next_event_us = std::min(next_event_us, next_frame_us_);
  return std::min(stretch, clock_.polls_before(next_event_us));
}

void HeadlessHost::watch_time() {
  const std::int64_t now = clock_.now_us();
  if (recorder_ && now >= next_frame_us_) {
    record_frame();
    next_frame_us_ = now + recording_frame_us;
  }
  if (max_time_us_ && now >= *max_time_us_ && !stopping_) stop_program();
}

// The recording starts with the program, on the blank glass, and hears the speaker.
void HeadlessHost::start_recording(const HostOptions& options) {
  const RecordingLook look{options.record_scale, options.aspect, palette_colours(options.palette)};
  recorder_ = open_recording(*options.record, look, output_failures_);
  if (!recorder_) return;
  recorder_->show(screen_, 0);
  speaker_.tell(recorder_.get());
}

// The graphics screen is recorded while it is shown: in the text mode between scripts
// (clock calibration, "thankyou") the last picture goes on.
void HeadlessHost::record_frame() {
  if (text_screen_.video_mode() == graphics_video_mode) recorder_->show(screen_, clock_.now_us());
}

std::int64_t HeadlessHost::max_time_deadline_us() const {
  return max_time_us_ && !stopping_ ? *max_time_us_ : no_deadline_us;
}

void HeadlessHost::take_host_signals() {
  HostSignals::begin_taking();
  take_interrupt_signal();
  take_termination_signal();
}

void HeadlessHost::deliver_due_keys() {
  if (awaiting_first_look_) return;
  const std::int64_t now_us = clock_.now_us();
  while (next_typed_key_ < typed_keys_.size() && typed_keys_[next_typed_key_].at_us <= now_us) {
    type_key(typed_keys_[next_typed_key_++]);
  }
  keys_left_to_type_ = next_typed_key_ < typed_keys_.size();
}

// What the BIOS does with a key stroke: Ctrl-Break empties the buffer and raises the flag;
// any other key joins the buffer, or is lost when the buffer is full.
void HeadlessHost::type_key(const TypedKey& key) {
  if (key.ctrl_break) {
    ctrl_break_since_script_opened_ = true;
    keys_.ctrl_break();
    break_flag_ = true;
    clock_.grant_quiet_polls(0);
  } else {
    keys_.push(key.key_word);
  }
}

void HeadlessHost::take_interrupt_signal() {
  if (!HostSignals::take_interrupt()) return;
  type_key(TypedKey{.at_us = clock_.now_us(), .key_word = 0, .ctrl_break = true});
}

// SIGTERM or SIGHUP: the outputs are completed, then the signal ends the process as it would
// have without the host's handler.
void HeadlessHost::take_termination_signal() {
  const int signal_number = HostSignals::termination();
  if (signal_number == 0) return;
  close_outputs();
  signals_.end_process_by(signal_number);
}

}  // namespace kemu::platform
