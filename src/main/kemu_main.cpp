// kemu: reads the host options, picks the host backend and runs the scripts named on the
// command line.
#include <cstdio>
#include <string>
#include <vector>

#include "core/interpreter.h"
#include "core/process_exit.h"
#include "core/run_sequence.h"
#include "core/script_check.h"
#include "platform/host_factory.h"
#include "platform/import/import_command.h"
#include "platform/options/config_file.h"
#include "platform/options/host_options.h"
#include "platform/output_files.h"
#include "platform/process_start.h"
#include "platform/web_export/export_command.h"

namespace {

constexpr int exit_bad_option = 2;
constexpr int exit_after_usage = 255;
constexpr int exit_script_failed = 4;

// Where the running script divided by zero: "NAME:LINE".
std::string division_place(const kemu::core::Interpreter& interpreter) {
  return interpreter.errors.script_name() + ":" + std::to_string(interpreter.current_line());
}

int run(kemu::platform::HostOptions options, const kemu::platform::CommandLine& command_line) {
  // The usage alone opens no window and no sound device, and so has nothing to say of them.
  if (kemu::core::usage_only(command_line.arguments, command_line.names_from)) {
    options.headless = true;
    options.mute = true;
  }
  if (options.safe)
    kemu::platform::mount_first_script_directory(
        options, kemu::core::first_script_name(command_line.arguments, command_line.names_from));
  kemu::platform::HostStart start = kemu::platform::make_host(options);
  if (!start.host) {
    std::fprintf(stderr, "kemu: %s\n", start.error.c_str());
    return exit_bad_option;
  }
  kemu::core::Interpreter interpreter(*start.host);
  int status = 0;
  std::string fault_at;
  try {
    status = kemu::core::run_entry_point(interpreter, command_line.arguments,
                                         command_line.names_from) == 0
                 ? 0
                 : exit_after_usage;
  } catch (const kemu::core::ProcessExit& exit) {
    status = exit.status;
    fault_at = division_place(interpreter);
  }
  start.host->close_outputs();
  if (fault_at.empty()) fault_at = interpreter.errors.last_fault_place();
  start.host->hold_the_end(fault_at);
  // A run that went well but lost an output, or whose script failed, says so in its status.
  if (status != 0) return status;
  if (start.host->output_failed()) return kemu::platform::exit_output_failed;
  return interpreter.errors.fault_count() != 0 ? exit_script_failed : 0;
}

// kemu --check: the scripts are compiled on a silent machine of the same drives, on which
// nothing runs and nothing is written.
int check(const kemu::platform::HostOptions& options,
          const kemu::platform::CommandLine& command_line) {
  const std::vector<std::string> names =
      kemu::core::script_names(command_line.arguments, command_line.names_from);
  if (names.empty()) {
    std::fprintf(stderr, "kemu: --check needs the scripts to check (see kemu --help)\n");
    return exit_bad_option;
  }
  kemu::platform::HostOptions quiet;
  quiet.mounts = options.mounts;
  quiet.headless = true;
  quiet.mute = true;
  quiet.clock_mode = kemu::platform::ClockMode::virtual_time;
  quiet.console_mirror = kemu::platform::ConsoleMirror::off;
  kemu::platform::HostStart start = kemu::platform::make_host(quiet);
  if (!start.host) {
    std::fprintf(stderr, "kemu: %s\n", start.error.c_str());
    return exit_bad_option;
  }
  kemu::core::Interpreter interpreter(*start.host);
  const auto format = options.check_format == "json" ? kemu::core::ReportFormat::json
                                                     : kemu::core::ReportFormat::gcc;
  return kemu::core::run_script_check(interpreter, names, format);
}

// Whether a word before any "--" is `option`: --help and --version answer in every mode,
// also with --import or --export-web, whose own words they are not.
bool asks_for(const std::vector<std::string>& arguments, std::string_view option) {
  for (const std::string& argument : arguments) {
    if (argument == "--") return false;
    if (argument == option) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  kemu::platform::prepare_process();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (asks_for(arguments, "--help")) {
    std::fputs(kemu::platform::host_options_help().c_str(), stdout);
    return 0;
  }
  if (asks_for(arguments, "--version")) {
    std::printf("kemu %s (KEMU.EXE Ver.0.12.08, NAVLIB Version 1.05.00)\n", KEMU_HOST_VERSION);
    return 0;
  }
  if (kemu::platform::import::import_requested(arguments))
    return kemu::platform::import::run_import(arguments);
  if (kemu::platform::web_export::export_requested(arguments))
    return kemu::platform::web_export::run_export(arguments);
  const kemu::platform::CommandLine command_line = kemu::platform::parse_command_line(arguments);
  if (!command_line.error.empty()) {
    std::fprintf(stderr, "kemu: %s\n", command_line.error.c_str());
    return exit_bad_option;
  }
  const kemu::platform::OptionsInForce in_force = kemu::platform::options_in_force(command_line);
  if (!in_force.error.empty()) {
    std::fprintf(stderr, "kemu: %s\n", in_force.error.c_str());
    return exit_bad_option;
  }
  if (command_line.options.check) return check(in_force.options, command_line);
  if (command_line.options.print_config) {
    std::fputs(kemu::platform::config_text(in_force.settings).c_str(), stdout);
    return 0;
  }
  return run(in_force.options, command_line);
}
