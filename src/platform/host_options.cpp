// The host options of the command line.
#include "platform/host_options.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace kemu::platform {

namespace {

// Turns the program's arguments into a CommandLine: those that begin with two dashes change the
// HostOptions, the rest are kept in their order. An option is split at its equals sign; one with a
// value is looked up in a table of names and functions, one without is matched against the plain
// flags. Failure travels as text, an empty text meaning success, and parsing stops at the first
// error. Only the form of a value is checked here; make_host later examines the mount directories
// and parses the key script. The help text is written by hand, so a new option needs an entry
// there as well.
struct OptionText {
  std::string name;
  // Absent when the argument has no equals sign; "--keys=" gives a value that is present but has
  // no characters.
  std::optional<std::string> value;
};

// Cuts at the first equals sign, so later ones belong to the value: "--audio=a=b.wav" gives
// "--audio" and "a=b.wav".
OptionText split_option(const std::string& argument) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string::npos) return {argument, std::nullopt};
  return {argument.substr(0, equals), argument.substr(equals + 1)};
}

std::optional<std::int64_t> parse_seconds(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end is compared too: "12s" reads
  // as 12 but leaves the "s" and is refused. A number too large for 64 bits comes back as an error
  // code.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// No value means the file could not be opened; an empty file gives an empty text. Binary mode
// keeps the bytes as they are stored.
std::optional<std::string> read_whole_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

// Each option with a value: applies it, and gives the error, or an empty text.
using ValuedOption = std::string (*)(HostOptions&, const std::string& value);

std::string apply_clock(HostOptions& options, const std::string& value) {
  if (value == "real")
    options.clock_mode = ClockMode::real;
  else if (value == "virtual")
    options.clock_mode = ClockMode::virtual_time;
  else
    return "--clock takes real or virtual, not '" + value + "'";
  return {};
}

// A negative count such as -60 is accepted, as parse_seconds reads a signed number.
std::string apply_start_time(HostOptions& options, const std::string& value) {
  options.start_time_s = parse_seconds(value);
  if (!options.start_time_s) return "--start-time takes whole seconds, not '" + value + "'";
  return {};
}

// Appends instead of replacing, so --keys and --keys-file add up in command-line order. The
// newline keeps the last item of one text from running into the first item of the next.
std::string apply_keys(HostOptions& options, const std::string& value) {
  options.keys_text += value + "\n";
  return {};
}

// The contents join the same text as --keys; mistakes in the script itself come to light when
// make_host parses it.
std::string apply_keys_file(HostOptions& options, const std::string& value) {
  const auto contents = read_whole_file(value);
  if (!contents) return "cannot read the keys file '" + value + "'";
  return apply_keys(options, *contents);
}

std::string apply_console_log(HostOptions& options, const std::string& value) {
  options.console_log = value;
  return {};
}

std::string apply_console(HostOptions& options, const std::string& value) {
  if (value == "utf8")
    options.console_mirror = ConsoleMirror::utf8;
  else if (value == "sjis")
    options.console_mirror = ConsoleMirror::sjis;
  else if (value == "off")
    options.console_mirror = ConsoleMirror::off;
  else
    return "--console takes utf8, sjis or off, not '" + value + "'";
  return {};
}

std::string apply_mount(HostOptions& options, const std::string& value) {
  // Three characters at least means the directory is not empty, so "C:" alone is refused. The cast
  // is needed because isalpha is undefined for negative char values.
  const bool drive_form =
      value.size() >= 3 && std::isalpha(static_cast<unsigned char>(value[0])) && value[1] == ':';
  if (!drive_form) return "--mount takes X:DIRECTORY, not '" + value + "'";
  // The letter is stored in upper case, so "c:/a" and "C:/b" name the same drive and the later one
  // replaces the earlier.
  options.mounts[static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])))] =
      value.substr(2);
  return {};
}

std::string apply_sound_log(HostOptions& options, const std::string& value) {
  options.sound_log = value;
  return {};
}

std::string apply_audio(HostOptions& options, const std::string& value) {
  options.audio_file = value;
  return {};
}

struct ValuedOptionRow {
  std::string_view name;
  ValuedOption apply;
};

// clang-format off
constexpr ValuedOptionRow valued_options[] = {
  {"--clock",       apply_clock},
  {"--start-time",  apply_start_time},
  {"--keys",        apply_keys},
  {"--keys-file",   apply_keys_file},
  {"--console-log", apply_console_log},
  {"--console",     apply_console},
  {"--mount",       apply_mount},
  {"--sound-log",   apply_sound_log},
  {"--audio",       apply_audio},
};
// clang-format on

// Applies one host option; gives the error, or an empty text.
std::string apply_option(HostOptions& options, const std::string& argument) {
  const OptionText option = split_option(argument);
  // Flags match only without a value and table rows only with one, so "--mute=1" falls through to
  // the unknown-option text at the end.
  if (!option.value) {
    if (option.name == "--help")
      options.show_help = true;
    else if (option.name == "--version")
      options.show_version = true;
    else if (option.name == "--mute")
      options.mute = true;
    else if (option.name != "--headless")
      return "unknown option '" + argument + "'";
    return {};
  }
  // Whole names are compared, so "--keys" cannot catch "--keys-file" and the order of the rows
  // does not matter.
  for (const ValuedOptionRow& row : valued_options) {
    if (row.name == option.name) return row.apply(options, *option.value);
  }
  return "unknown option '" + option.name + "'";
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
  CommandLine command_line;
  for (const std::string& argument : arguments) {
    // One dash does not make a host option: "-x" is passed on with the script names. Host options
    // may stand before, between or after them.
    if (!argument.starts_with("--")) {
      command_line.arguments.push_back(argument);
      continue;
    }
    command_line.error = apply_option(command_line.options, argument);
    // Options applied before the failing one stay in the result, so a caller has to look at the
    // error first.
    if (!command_line.error.empty()) return command_line;
  }
  return command_line;
}

std::string host_options_help() {
  // In a raw string the line breaks, blanks and backslashes are printed as typed, and a closing
  // parenthesis directly followed by a double quote would end the text.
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
  --mute                no live sound (the sound log and the WAV file are still
                        written); live sound plays only on the real clock
  --sound-log=FILE      write one line for every speaker change to FILE:
                        "MS on DIVISOR" or "MS off", MS the host-clock time in
                        milliseconds since the start (three decimals)
  --audio=FILE.wav      record the speaker into a WAV file (mono, 16-bit,
                        44100 Hz, in host-clock time, silence included)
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
