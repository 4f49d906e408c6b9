// The host options of the command line ("--name=value" or "--name value"), which say how the
// emulated machine is presented on Linux; every other argument goes to the interpreter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/capture/recording_look.h"
#include "platform/clock/host_clock.h"
#include "platform/files/script_encoding.h"
#include "platform/screen/palette.h"

namespace kemu::platform {

// How console output is mirrored on standard output.
enum class ConsoleMirror { utf8, sjis, off };

// Where an execution trace goes: asked for or not, to FILE or (without one) standard error.
struct TraceTarget {
  bool wanted = false;
  std::optional<std::filesystem::path> file;
};

struct HostOptions {
  ClockMode clock_mode = ClockMode::real;
  std::optional<std::int64_t> start_time_s;
  // The typed keys, as the text of --keys and the contents of --keys-file, in order.
  std::string keys_text;
  // The key word typed each time a script without a window would wait forever for a key.
  std::optional<std::uint16_t> auto_key;
  std::optional<std::filesystem::path> console_log;
  ConsoleMirror console_mirror = ConsoleMirror::utf8;
  // Where the screen goes at the end of every script run; "%d" becomes the run's number.
  std::optional<std::string> screenshot;
  // Drive letter (upper case) to host directory.
  std::map<char, std::filesystem::path> mounts;
  // No live sound; the sound log and the WAV recording are still written.
  bool mute = false;
  std::optional<std::filesystem::path> sound_log;
  std::optional<std::filesystem::path> audio_file;
  // Room for the files the scripts write (variable files), when limited.
  std::optional<std::uint64_t> disk_free_bytes;
  // The window: not opened when asked, or when no display opens.
  bool headless = false;
  std::optional<int> scale;
  PixelAspect aspect = PixelAspect::lcd;
  PaletteName palette = PaletteName::lcd;
  bool fullscreen = false;
  // At the end the window stays on the last screen until a key or a close.
  bool hold = false;
  // Where F12 saves its screenshots; none: the directory kemu started in.
  std::optional<std::filesystem::path> capture_dir;
  // Every frame the screen shows, as an animated GIF or a video with the speaker's sound.
  std::optional<std::filesystem::path> record;
  int record_scale = default_record_scale;
  // Where each slide goes ("%d" or "%0Nd" its number), and the sheet of them all.
  std::optional<std::string> slides;
  std::optional<std::filesystem::path> contact_sheet;
  // After this much host-clock time the program stops as after a Ctrl-Break.
  std::optional<std::int64_t> max_time_us;
  ScriptEncoding script_encoding = ScriptEncoding::unsaid;
  // child starts the built-in programs (zorva) in this process, in place of program files.
  bool built_in_programs = false;
  // --trace and --trace-jumps.
  TraceTarget trace;
  TraceTarget trace_jumps;
  // kemu --check: the scripts are compiled and checked, not run, and the findings written
  // in this form.
  bool check = false;
  std::string check_format = "gcc";
  // For scripts from elsewhere: system and child run nothing (child zorva runs the built-in
  // reader), and the DOS drives are confined to the mounted directories.
  bool safe = false;
  bool show_help = false;
  bool show_version = false;
  // What the command line alone asks: which config file to read, and whether to print the
  // options in force instead of running.
  std::optional<std::filesystem::path> config_file;
  bool no_config = false;
  bool print_config = false;
};

// One host option as given: its name with the dashes, and its value ("yes" for a flag).
struct OptionSetting {
  std::string name;
  std::string value;
};

struct CommandLine {
  HostOptions options;
  // The host options in the order given.
  std::vector<OptionSetting> settings;
  // The switches and script names, in order, without the program name.
  std::vector<std::string> arguments;
  // Arguments from this index on came after "--": script names, never switches.
  std::size_t names_from = 0;
  // Why the command line was refused; empty when it was accepted.
  std::string error;
};

// Reads the host options up to "--" or the end; a refusal's text ends in its hint.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

// Every host option's name with its dashes, the valued ones first.
std::vector<std::string_view> host_option_names();
bool host_option_takes_value(std::string_view name);
// The valued options whose value follows "=" only: without one they go to standard error
// ("-"), and the next word stays an argument.
bool host_option_value_only_after_equals(std::string_view name);
// --help, --version and the config file's own options, which a config file cannot set.
bool host_option_for_command_line_only(std::string_view name);
// Applies one option by its name with the dashes; a flag takes yes or no. Gives the error,
// or an empty text.
std::string apply_host_option(HostOptions& options, const OptionSetting& setting);
// The known option a mistyped name most likely meant, if one is close enough.
std::optional<std::string_view> nearest_host_option(std::string_view name);

// --safe: unless C: is mounted, C: is the directory of the first script, its name a host
// path as the command line gives it, or kemu's own directory (where the default script
// lies) when no script is named.
void mount_first_script_directory(HostOptions& options,
                                  const std::optional<std::string>& first_script);

// The text that --help prints.
std::string host_options_help();

}  // namespace kemu::platform
