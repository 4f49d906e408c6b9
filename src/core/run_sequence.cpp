// The entry point and the run sequence. Every script is run in a fixed order of steps
// that prepare the machine, and what they changed is restored in the reverse order.
#include "core/run_sequence.h"

#include "core/executor.h"
#include "core/interpreter.h"
#include "core/loader.h"
#include "core/process_exit.h"
#include "host/machine_check.h"
#include "host/timing.h"
#include "platform/host.h"
#include "screen/pcx_library.h"
#include "screen/video.h"
#include "vars/file_list.h"
#include "vars/file_names.h"
#include "vars/library_error.h"

namespace kemu::core {

namespace {

// Command-line arguments are taken in order: switches are skipped, and every name goes through one
// full run that prepares the machine, compiles, executes and then undoes the preparation. The
// video mode saved on entry and the start directory recorded in the interpreter carry what the
// undoing needs. A run's status steers the walk, since a non-zero one stops it before the next
// name. The query functions apply the same switch rule without running anything, so they must stay
// in step with the walk.
constexpr std::string_view default_extension = "KEM";

// "-x" and "/x" are switches; a longer argument that begins with "/" is an absolute path.
bool is_switch(std::string_view argument) {
  if (argument.starts_with('-')) return true;
  // The length test tells "/h" and a lone "/" (switches) from "/tmp/a.kem" (a name). A
  // two-character path such as "/a" therefore counts as a switch unless it stands at or after
  // `names_from`.
  return argument.starts_with('/') && argument.size() <= 2;
}

// Looks at the second character alone, so "-help" matches, but so would a script called "show";
// callers must ask is_switch first. The size test covers a lone "-".
bool is_usage_switch(std::string_view argument) {
  return argument.size() >= 2 && (argument[1] == '?' || argument[1] == 'H' || argument[1] == 'h');
}

// Takes the program's own path with its extension replaced, and shows that name before running it.
// The run's status is dropped.
void run_default_script(Interpreter& interpreter) {
  const std::string name =
      vars::replace_extension(interpreter.host.program_path(), default_extension);
  interpreter.console_write(name + "\r\n");
  run_script(interpreter, name);
}

void prepare_break(Interpreter& interpreter) {
  interpreter.host.clear_break_flag();
}

// The variables live in the service's shared object, where programs the script starts
// reach them; without the object they live in the interpreter's own memory.
void install_shared_service(Interpreter& interpreter) {
  const bool installed = interpreter.service.install();
  interpreter.variables.set_numeric_home(installed ? &interpreter.service : nullptr);
}

void report_variable_error(Interpreter& interpreter) {
  const std::string_view text = vars::library_error_text(interpreter.variables.library_error);
  interpreter.console_write(std::string(text) + "\r\n");
}

// Undoes the preparation in reverse order.
void release_run(Interpreter& interpreter, std::uint8_t saved_video_mode) {
  // The extra variables go before the numeric home, and the home is reset before the service is
  // withdrawn, so that the variables never refer to a service that is gone.
  vars::release_file_list(interpreter);
  interpreter.returns.clear();
  interpreter.variables.set_extra_count(-1);
  interpreter.variables.set_numeric_home(nullptr);
  interpreter.service.withdraw();
  screen::restore_video(interpreter.host, saved_video_mode);
  vars::return_to_start_directory(interpreter.host, interpreter.start_directory);
  screen::pcx_release(interpreter);
}

// Compiles the script and runs it unless a Ctrl-Break is pending; -1 after a Ctrl-Break.
int compile_and_run(Interpreter& interpreter, std::string_view file_name) {
  // A script that does not load gives 0, so the walk goes on with the next name.
  if (load_script(interpreter, file_name) != 0) return 0;
  if (interpreter.check_break(BreakCheck::clear_flag)) return -1;
  try {
    // ScriptEnd is thrown to end a script from within and counts as a normal end. Catching it here
    // lets the caller go on to release_run.
    return run_program(interpreter) != 0 ? -1 : 0;
  } catch (const ScriptEnd&) {
    return 0;
  }
}

// The steps of one script's run, in their fixed order.
int prepare_and_run(Interpreter& interpreter, std::string_view file_name) {
  // This check and the picture library's below return directly: neither the start directory nor
  // the video mode has been recorded yet, so release_run has nothing to restore from.
  if (host::check_machine(interpreter) != 'I') {
    interpreter.console_write("Cannot run!  not HP 200LX.\r\n");
    return -1;
  }
  // Only the low 16 bits of the time reach the generator, so seeds repeat every 65536 units of it.
  interpreter.random.seed(static_cast<std::uint16_t>(interpreter.host.calendar_time()));
  host::calibrate_clock(interpreter);
  if (screen::pcx_init(interpreter) != 0) {
    interpreter.host.standard_output(std::string(screen::pcx_error_message(interpreter.pcx)) +
                                     "\n");
    return -1;
  }
  interpreter.start_directory = vars::record_start_directory(interpreter.host);
  const std::uint8_t saved_video_mode = screen::enter_graphics_mode(interpreter.host);
  // A break left from before this run is dropped here; otherwise the check after compiling would
  // stop the script at once.
  prepare_break(interpreter);
  interpreter.host.flush_keys();
  screen::hide_cursor(interpreter.host);
  install_shared_service(interpreter);
  // From here on a failure must go through release_run, because the screen, the service and the
  // variables have been changed.
  if (interpreter.variables.set_extra_count(0) != 0) {
    report_variable_error(interpreter);
    release_run(interpreter, saved_video_mode);
    return -1;
  }
  // The interpreter is reused for each name, so pending gosubs, loops and refused lines of the
  // previous script must not reach this one.
  interpreter.returns.clear();
  interpreter.loops.clear();
  interpreter.programs.refused_lines.clear();
  const int status = compile_and_run(interpreter, file_name);
  release_run(interpreter, saved_video_mode);
  return status;
}

}  // namespace

int run_entry_point(Interpreter& interpreter, std::span<const std::string> arguments,
                    std::size_t names_from) {
  bool seen_name = false;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    if (at < names_from && is_switch(argument)) {
      if (!is_usage_switch(argument)) continue;
      print_usage(interpreter);
      host::machine_info(interpreter);
      // Scripts named before the usage switch have already run by now; this exit skips the closing
      // message.
      return -1;
    }
    // Set before the run, so that a script that fails still keeps the default script from running.
    seen_name = true;
    if (run_script(interpreter, argument) != 0) break;
  }
  if (!seen_name) run_default_script(interpreter);
  interpreter.console_write("\r\nthankyou\r\n");
  return 0;
}

std::vector<std::string> script_names(std::span<const std::string> arguments,
                                      std::size_t names_from) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    if (at >= names_from || !is_switch(arguments[at])) names.push_back(arguments[at]);
  }
  return names;
}

bool usage_only(std::span<const std::string> arguments, std::size_t names_from) {
  // Stops at `names_from`, since what follows is a name. "-x -h a.kem" gives true, "a.kem -h"
  // false.
  for (std::size_t at = 0; at < arguments.size() && at < names_from; ++at) {
    if (!is_switch(arguments[at])) return false;
    if (is_usage_switch(arguments[at])) return true;
  }
  return false;
}

std::optional<std::string> first_script_name(std::span<const std::string> arguments,
                                             std::size_t names_from) {
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    if (at >= names_from || !is_switch(arguments[at])) return arguments[at];
  }
  return std::nullopt;
}

int run_script(Interpreter& interpreter, std::string_view file_name) {
  const int status = prepare_and_run(interpreter, file_name);
  // Told to the host after failed preparations too.
  interpreter.host.end_of_script_run();
  return status;
}

void print_usage(Interpreter& interpreter) {
  platform::Host& host = interpreter.host;
  host.standard_output("KEMU.EXE Ver.0.12.");
  host.standard_output("08");
  host.standard_output(" - Linux edition\n");
  host.standard_output("Script interpreter for slide shows on the 640 x 200 palmtop screen ");
  host.standard_output("(");
  host.standard_output("NAVLIB Version 1.05.00");
  host.standard_output(")\n");
  host.standard_output("\n");
  host.standard_output("USAGE:KEMU.EXE [filename]\n");
  host.standard_output("  filename = program file name\n");
  host.standard_output("\n");
}

}  // namespace kemu::core
