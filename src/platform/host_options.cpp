// The host options of the command line.
#include "platform/host_options.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace kemu::platform {

namespace {

struct OptionText {
  std::string name;
  std::optional<std::string> value;
};

OptionText split_option(const std::string& argument) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string::npos) return {argument, std::nullopt};
  return {argument.substr(0, equals), argument.substr(equals + 1)};
}

std::optional<std::int64_t> parse_seconds(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<std::string> read_whole_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

// Applies one option with a value; returns the error, or an empty text.
std::string apply_valued_option(HostOptions& options, const std::string& name,
                                const std::string& value) {
  if (name == "--clock") {
    if (value == "real")
      options.clock_mode = ClockMode::real;
    else if (value == "virtual")
      options.clock_mode = ClockMode::virtual_time;
    else
      return "--clock takes real or virtual, not '" + value + "'";
  } else if (name == "--start-time") {
    options.start_time_s = parse_seconds(value);
    if (!options.start_time_s) return "--start-time takes whole seconds, not '" + value + "'";
  } else if (name == "--keys") {
    options.keys_text += value + "\n";
  } else if (name == "--keys-file") {
    const auto contents = read_whole_file(value);
    if (!contents) return "cannot read the keys file '" + value + "'";
    options.keys_text += *contents + "\n";
  } else if (name == "--console-log") {
    options.console_log = value;
  } else if (name == "--console") {
    if (value == "utf8")
      options.console_mirror = ConsoleMirror::utf8;
    else if (value == "sjis")
      options.console_mirror = ConsoleMirror::sjis;
    else if (value == "off")
      options.console_mirror = ConsoleMirror::off;
    else
      return "--console takes utf8, sjis or off, not '" + value + "'";
  } else if (name == "--mount") {
    const bool drive_form =
        value.size() >= 3 && std::isalpha(static_cast<unsigned char>(value[0])) && value[1] == ':';
    if (!drive_form) return "--mount takes X:DIRECTORY, not '" + value + "'";
    options.mounts[static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])))] =
        value.substr(2);
  } else {
    return "unknown option '" + name + "'";
  }
  return {};
}

std::string apply_option(HostOptions& options, const std::string& argument) {
  const OptionText option = split_option(argument);
  if (option.name == "--help" && !option.value)
    options.show_help = true;
  else if (option.name == "--version" && !option.value)
    options.show_version = true;
  else if (option.name == "--headless" && !option.value)
    return {};
  else if (!option.value)
    return "unknown option '" + argument + "'";
  else
    return apply_valued_option(options, option.name, *option.value);
  return {};
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
  CommandLine command_line;
  for (const std::string& argument : arguments) {
    if (!argument.starts_with("--")) {
      command_line.arguments.push_back(argument);
      continue;
    }
    command_line.error = apply_option(command_line.options, argument);
    if (!command_line.error.empty()) return command_line;
  }
  return command_line;
}

std::string host_options_help() {
  return R"(Usage: kemu [host options] [switches] [script ...]

Runs KEMU scripts: each script named is compiled and run in turn; with no name,
the script next to the program (its path with the extension .KEM) is run.

Switches (as on DOS):
  -? -h -H /? /h /H   print the banner, the usage and the machine report, then
                      stop (exit status 255)
  -x /x               any other switch is ignored

Host options:
  --headless            keep the screen in memory; no window (the default)
  --clock=real          time passes as on the wall clock (default)
  --clock=virtual       time stands still while the script computes and jumps
                        ahead while it waits: instant, repeatable runs
  --start-time=SECONDS  calendar time at start, in POSIX seconds
  --keys=KEYS           keys typed during the run (see below)
  --keys-file=FILE      the same, read from FILE
  --console-log=FILE    append every console byte, unchanged, to FILE
  --console=utf8        mirror the console on standard output, converted from
                        Shift-JIS to UTF-8 (default)
  --console=sjis        mirror the console bytes unchanged
  --console=off         do not mirror the console
  --mount=X:DIR         map DOS drive X: to the host directory DIR (repeatable);
                        unless C: is mounted, it is the host root /
  --help                print this text
  --version             print the version

KEYS is a list of items separated by blanks:
  @MS        the following keys arrive MS milliseconds after the start
  +MS        the following keys arrive MS milliseconds after the previous item
  "text"     each character typed as its key (\" and \\ inside quotes)
  NAME       enter esc tab backspace space up down left right home end pgup
             pgdn ins del f1..f12 ctrl-a..ctrl-z ctrl-break, or one character

Original usage:
  USAGE:KEMU.EXE [filename]
    filename = program file name
)";
}

}  // namespace kemu::platform
