// The host options of the command line.
#include "platform/options/host_options.h"

#include "platform/capture/screenshot.h"
#include "platform/capture/show_recording.h"
#include "platform/capture/video_recorder.h"
#include "platform/keys/key_script.h"
#include "platform/options/edit_distance.h"
#include "platform/options/text_file.h"
#include "platform/system/own_path.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

namespace kemu::platform {

namespace {

// Turns a command line into host options, a record of the settings that produced them, and the
// words left over for switches and script names. parse_command_line walks the words and passes
// each option to apply_option, which looks its name up in a flag table or in a table of functions
// that check and store a value. Settings from the config file reach the same tables through
// apply_host_option, so both sources share one set of checks and messages. Errors travel back as
// text, where an empty text means success, and the first one ends the walk. The tables also supply
// the known names, their order in printed settings and the candidates for a mistyped name.
struct OptionText {
  std::string name;
  // Nothing when the word has no "=", which differs from an empty value: "--scale" lets
  // apply_option take the next word, while "--scale=" gives an empty text that apply_scale
  // refuses.
  std::optional<std::string> value;
};

// Splits at the first "=" only, so a value may hold more of them: "--keys=a=b" becomes the name
// "--keys" and the value "a=b".
OptionText split_option(const std::string& argument) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string::npos) return {argument, std::nullopt};
  return {argument.substr(0, equals), argument.substr(equals + 1)};
}

// Reads a whole decimal number that must fill the text. A minus sign is accepted here, so the
// caller has to test the range; a plus sign, a leading blank, a trailing letter as in "12s" or a
// number too large for 64 bits gives nothing.
std::optional<std::int64_t> parse_seconds(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Calendar times beyond this many seconds could overflow when run time is added to them.
constexpr std::int64_t latest_start_time_s = std::int64_t{1} << 53;
// A keys file is a short text; anything larger is not one.
constexpr std::uintmax_t largest_keys_file_mib = 16;

// Each option with a value: applies it, and gives the error, or an empty text.
using ValuedOption = std::string (*)(HostOptions&, const std::string& value);

// Like the other functions in the table, this one starts its message with the option's dashed
// name. The config file's reader strips the two dashes from a message that begins that way, so a
// new message should keep the form. The fallback hint to the help text is left out here because
// apply_option adds it for the command line.
std::string apply_clock(HostOptions& options, const std::string& value) {
  if (value == "real")
    options.clock_mode = ClockMode::real;
  else if (value == "virtual")
    options.clock_mode = ClockMode::virtual_time;
  else
    return "--clock takes real or virtual, not '" + value + "'";
  return {};
}

std::string apply_start_time(HostOptions& options, const std::string& value) {
  // Stored before it is tested, so after a refusal the options hold the rejected number or
  // nothing; a caller that gets an error must not go on to use them.
  options.start_time_s = parse_seconds(value);
  // The emptiness test has to come first, since the two comparisons read the value. The upper
  // limit in the message is latest_start_time_s written out, 2^53, and the two must change
  // together.
  if (!options.start_time_s || *options.start_time_s < 0 ||
      *options.start_time_s > latest_start_time_s)
    return "--start-time takes whole seconds from 0 to 9007199254740992, not '" + value + "'";
  return {};
}

std::string apply_keys(HostOptions& options, const std::string& value) {
  // Appends instead of replacing, so repeated --keys and --keys-file options build one script in
  // the order given. The newline keeps the last item of one from running into the first of the
  // next, and it also stops a quote left open in one from reaching into the next. As one script
  // the times must rise across options: "@500 a" followed by "@100 b" is out of order for
  // parse_key_script. The text is not parsed here.
  options.keys_text += value + "\n";
  return {};
}

// One item of the KEYS syntax with a character, since pause passes a key without one over.
std::string apply_auto_key(HostOptions& options, const std::string& value) {
  const KeyScript script = parse_key_script(value);
  // A key counts from the first look only if no time item came before it, so "@0 enter" and "+5
  // enter" are refused although each holds a single key. A quoted text of two characters fails on
  // the count, and a script that does not parse fails on its error.
  const bool one_key = script.error.empty() && script.keys.size() == 1 &&
                       script.keys.front().from_first_look && script.keys.front().at_us == 0;
  if (!one_key) {
    return "--auto-key takes one key, such as enter, space or \"y\", not '" + value + "'";
  }
  const TypedKey& key = script.keys.front();
  // The low byte of a key word is the character code, so 'a' (0x1E61) passes with 0x61, while a
  // key whose low byte is 0 is refused. Ctrl-Break has key word 0 and would fail that test too;
  // its flag is tested as well because it is not a key with a character.
  if (key.ctrl_break || (key.key_word & 0xFF) == 0)
    return "--auto-key=" + value + ": that key has no character, so pause would pass it over";
  options.auto_key = key.key_word;
  return {};
}

// The file is read at once and its text joins the same list as --keys, at the place where the
// option stands. For a config file line this happens twice, once when the line is checked alone
// and once when it is merged. A failed read leaves the keys gathered so far untouched.
std::string apply_keys_file(HostOptions& options, const std::string& value) {
  const TextFile contents = read_text_file(value, largest_keys_file_mib);
  if (!contents.error.empty())
    return "cannot read the keys file '" + value + "': " + contents.error;
  return apply_keys(options, contents.text);
}

// Refuses only an empty name, as in "--console-log="; the file is not opened here, so a path that
// cannot be written is not noticed at this point.
std::string apply_console_log(HostOptions& options, const std::string& value) {
  if (value.empty()) return "--console-log takes a file name";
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
  // At least one character must follow the colon, so "C:" alone is refused. The length test guards
  // the two index reads behind it, and the cast keeps a byte above 0x7F from reaching isalpha as a
  // negative number, which would be undefined.
  const bool drive_form =
      value.size() >= 3 && std::isalpha(static_cast<unsigned char>(value[0])) && value[1] == ':';
  if (!drive_form) return "--mount takes X:DIRECTORY, not '" + value + "'";
  // The drive letter is stored in upper case, so "c:games" and "C:games" set the same entry and
  // the later one wins. mount_first_script_directory relies on this when it looks for 'C'. Whether
  // the directory exists is not tested here.
  options.mounts[static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])))] =
      value.substr(2);
  return {};
}

std::string apply_sound_log(HostOptions& options, const std::string& value) {
  if (value.empty()) return "--sound-log takes a file name";
  options.sound_log = value;
  return {};
}

// Gives the extension with its dot, so "Out.WAV" yields ".wav". A name that is nothing but ".wav"
// has no extension by the rules of std::filesystem::path and yields an empty text, which the
// callers refuse.
std::string lowercase_extension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

std::string apply_audio(HostOptions& options, const std::string& value) {
  if (lowercase_extension(value) != ".wav")
    return "--audio takes a file name ending in .wav, not '" + value + "'";
  options.audio_file = value;
  return {};
}

// A build without libpng writes PBM and PCX only.
std::string refused_png(std::string_view option, const std::string& value) {
  return std::string(option) + ": kemu is built without PNG; take .pbm or .pcx, not '" + value +
         "'";
}

std::string apply_screenshot(HostOptions& options, const std::string& value) {
  // The file name alone chooses the format, so an unknown ending is refused before the question of
  // PNG support comes up. That way a build without PNG names the missing encoder only for a name
  // that really asks for PNG.
  if (!screenshot_format(value))
    return "--screenshot takes a file name ending in .pbm, .png or .pcx, not '" + value + "'";
  if (screenshot_format(value) == ScreenshotFormat::png && !png_encoder_built_in())
    return refused_png("--screenshot", value);
  options.screenshot = value;
  return {};
}

std::string apply_disk_free(HostOptions& options, const std::string& value) {
  std::uint64_t bytes = 0;
  // Reading into an unsigned type makes from_chars refuse a minus sign, and a number above
  // 18446744073709551615 is an error instead of wrapping. Zero is accepted and means that no bytes
  // are free.
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), bytes);
  if (value.empty() || error != std::errc() || end != value.data() + value.size())
    return "--disk-free takes a number of bytes, not '" + value + "'";
  options.disk_free_bytes = bytes;
  return {};
}

// The limit also stands as plain text in the message of apply_scale and in the help, so a change
// here has to be made in those places too.
constexpr int largest_scale = 16;

std::string apply_scale(HostOptions& options, const std::string& value) {
  int scale = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), scale);
  // The end pointer must reach the end of the text, otherwise "3x" would pass as 3. The field is
  // written only after this test, so a refused value leaves the earlier scale in place.
  if (value.empty() || error != std::errc() || end != value.data() + value.size() || scale < 1 ||
      scale > largest_scale)
    return "--scale takes a whole number from 1 to 16, not '" + value + "'";
  options.scale = scale;
  return {};
}

std::string apply_aspect(HostOptions& options, const std::string& value) {
  if (value == "square")
    options.aspect = PixelAspect::square;
  else if (value == "lcd")
    options.aspect = PixelAspect::lcd;
  else
    return "--aspect takes square or lcd, not '" + value + "'";
  return {};
}

std::string apply_palette(HostOptions& options, const std::string& value) {
  const std::optional<PaletteName> palette = palette_named(value);
  if (!palette) return "--palette takes lcd, white or green, not '" + value + "'";
  options.palette = *palette;
  return {};
}

std::string apply_record(HostOptions& options, const std::string& value) {
  // Asked first, so a build without recordings says so whatever file name follows.
  if (!recordings_built_in()) return "--record: kemu is built without recordings";
  const std::optional<RecordingFormat> format = recording_format(value);
  if (!format)
    return "--record takes a file name ending in .gif, .mp4, .webm or .mkv, not '" + value + "'";
  std::string error;
  // Only the video formats need the encoder, so a GIF can be recorded where it fails to load.
  // Loading it while the option is being read turns a missing encoder into a refused option before
  // any script runs. The format is known to be present here because of the test above.
  if (format != RecordingFormat::gif && !load_video_encoder(error))
    return "--record cannot make the video '" + value + "': " + error;
  options.record = value;
  return {};
}

std::string apply_record_scale(HostOptions& options, const std::string& value) {
  int scale = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), scale);
  // largest_record_scale comes from the recording code, but the message and the help spell the
  // limit out as 8 and do not follow it.
  if (value.empty() || error != std::errc() || end != value.data() + value.size() || scale < 1 ||
      scale > largest_record_scale)
    return "--record-scale takes a whole number from 1 to 8, not '" + value + "'";
  options.record_scale = scale;
  return {};
}

std::string apply_slides(HostOptions& options, const std::string& value) {
  // Checks the ending and that some name is left before it. The number pattern in the name is not
  // examined here, so a name without "%d" is accepted.
  if (!screenshot_format(value) || std::filesystem::path(value).stem().empty())
    return "--slides takes a file name ending in .png, .pbm or .pcx, not '" + value + "'";
  if (screenshot_format(value) == ScreenshotFormat::png && !png_encoder_built_in())
    return refused_png("--slides", value);
  options.slides = value;
  return {};
}

std::string apply_contact_sheet(HostOptions& options, const std::string& value) {
  // The sheet is always a PNG, so there is no format to choose, and the ending is tested before
  // the encoder so that a wrong name gets the message about the name.
  if (lowercase_extension(value) != ".png")
    return "--contact-sheet takes a file name ending in .png, not '" + value + "'";
  if (!png_encoder_built_in()) return "--contact-sheet: kemu is built without PNG";
  options.contact_sheet = value;
  return {};
}

// Seconds with up to six decimals, at most 2^40 whole ones.
std::optional<std::int64_t> parse_microseconds(const std::string& text) {
  constexpr std::int64_t largest_whole_s = std::int64_t{1} << 40;
  const std::size_t point = text.find('.');
  // With no point in the text, the position is npos and this takes the whole text, leaving the
  // fraction empty.
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  // Digits are needed on both sides of a point: ".5" and "3." are refused, as is a seventh
  // decimal, which would be lost in whole microseconds.
  if (whole.empty() || fraction.size() > 6 || (point != std::string::npos && fraction.empty()))
    return std::nullopt;
  std::int64_t seconds = 0;
  std::int64_t micros = 0;
  const auto whole_end = std::from_chars(whole.data(), whole.data() + whole.size(), seconds);
  if (whole_end.ec != std::errc() || whole_end.ptr != whole.data() + whole.size() || seconds < 0 ||
      seconds > largest_whole_s)
    return std::nullopt;
  // Runs six times whatever the length of the fraction, filling up with zeros, so that each digit
  // gets its proper weight. For "2.5" the digits 5, 0, 0, 0, 0, 0 make 500000, where reading the 5
  // as a plain number would give 5. The digit test also keeps signs and letters out of the
  // fraction.
  for (std::size_t i = 0; i < 6; ++i) {
    const char digit = i < fraction.size() ? fraction[i] : '0';
    if (digit < '0' || digit > '9') return std::nullopt;
    micros = micros * 10 + (digit - '0');
  }
  // Cannot overflow: the largest whole part, 2^40 seconds, makes about 1.1e18 microseconds, and a
  // signed 64-bit number holds about 9.2e18. "2.5" ends as 2500000.
  return seconds * 1'000'000 + micros;
}

std::string apply_max_time(HostOptions& options, const std::string& value) {
  options.max_time_us = parse_microseconds(value);
  if (!options.max_time_us)
    return "--max-time takes seconds (such as 90 or 2.5), not '" + value + "'";
  return {};
}

std::string apply_capture_dir(HostOptions& options, const std::string& value) {
  std::error_code error;
  // The error code version of is_directory does not throw, so a directory that is missing or
  // cannot be looked at comes out as a plain refusal.
  if (value.empty() || !std::filesystem::is_directory(value, error))
    return "--capture-dir takes an existing directory, not '" + value + "'";
  // Made absolute now, against the directory kemu was started in, so that a later change of the
  // current directory does not move the captures.
  options.capture_dir = std::filesystem::absolute(value);
  return {};
}

std::string apply_config(HostOptions& options, const std::string& value) {
  if (value.empty()) return "--config takes a file name";
  // Only notes the path; options_in_force reads the file once the whole command line has been
  // parsed, so the option's place among the others does not matter.
  options.config_file = value;
  return {};
}

// What a trace's value is when it goes to standard error: --trace without "=FILE" is
// --trace=-.
constexpr std::string_view standard_error_value = "-";

std::string apply_trace_file(TraceTarget& target, const std::string& option,
                             const std::string& value) {
  if (value.empty()) return option + " takes a file name, or - for standard error";
  target.wanted = true;
  // Clears what an earlier option of the same kind set, since a wanted trace with no file means
  // standard error. Without this, "--trace=a.txt --trace" would still go to a.txt. A file that is
  // really called "-" can be reached as "./-".
  target.file.reset();
  if (value != standard_error_value) target.file = value;
  return {};
}

std::string apply_trace(HostOptions& options, const std::string& value) {
  return apply_trace_file(options.trace, "--trace", value);
}

std::string apply_trace_jumps(HostOptions& options, const std::string& value) {
  return apply_trace_file(options.trace_jumps, "--trace-jumps", value);
}

std::string apply_format(HostOptions& options, const std::string& value) {
  if (value != "gcc" && value != "json") return "--format takes gcc or json, not '" + value + "'";
  options.check_format = value;
  return {};
}

std::string apply_script_encoding(HostOptions& options, const std::string& value) {
  if (value == "utf8")
    options.script_encoding = ScriptEncoding::utf8;
  else if (value == "sjis")
    options.script_encoding = ScriptEncoding::shift_jis;
  else
    return "--script-encoding takes utf8 or sjis, not '" + value + "'";
  return {};
}

// One option with a value. The order of the rows matters beyond lookup: host_option_names hands it
// on, and it decides the order of the printed config and which of two equally near names is
// suggested. An apply function may run more than once for one setting, as the config reader tries
// each line on spare options first.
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
  {"--auto-key",    apply_auto_key},
  {"--console-log", apply_console_log},
  {"--console",     apply_console},
  {"--mount",       apply_mount},
  {"--sound-log",   apply_sound_log},
  {"--audio",       apply_audio},
  {"--screenshot",  apply_screenshot},
  {"--disk-free",   apply_disk_free},
  {"--scale",       apply_scale},
  {"--aspect",      apply_aspect},
  {"--palette",     apply_palette},
  {"--record",      apply_record},
  {"--record-scale", apply_record_scale},
  {"--slides",      apply_slides},
  {"--contact-sheet", apply_contact_sheet},
  {"--max-time",    apply_max_time},
  {"--capture-dir", apply_capture_dir},
  {"--script-encoding", apply_script_encoding},
  {"--config",      apply_config},
  {"--format",      apply_format},
  {"--trace",       apply_trace},
  {"--trace-jumps", apply_trace_jumps},
};
// clang-format on

// The flags: options without a value. The config file sets them with yes or no.
struct FlagOptionRow {
  std::string_view name;
  // A pointer to the member, so one piece of code can set whichever flag the row names, on any
  // HostOptions object.
  bool HostOptions::*flag;
};

// clang-format off
constexpr FlagOptionRow flag_options[] = {
  {"--help",         &HostOptions::show_help},
  {"--version",      &HostOptions::show_version},
  {"--headless",     &HostOptions::headless},
  {"--mute",         &HostOptions::mute},
  {"--built-in-programs", &HostOptions::built_in_programs},
  {"--fullscreen",   &HostOptions::fullscreen},
  {"--hold",         &HostOptions::hold},
  {"--safe",         &HostOptions::safe},
  {"--no-config",    &HostOptions::no_config},
  {"--print-config", &HostOptions::print_config},
  {"--check",        &HostOptions::check},
};
// clang-format on

const ValuedOptionRow* valued_option_named(std::string_view name) {
  // The returned pointer leads into a constant table and stays valid for the whole run; null means
  // the name has no value or is unknown, and callers must test for it.
  for (const ValuedOptionRow& row : valued_options) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

const FlagOptionRow* flag_option_named(std::string_view name) {
  for (const FlagOptionRow& row : flag_options) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace

// Gives the names with their dashes, valued options first and then flags, each in table order. The
// views point at string literals, so they outlive the vector.
std::vector<std::string_view> host_option_names() {
  std::vector<std::string_view> names;
  for (const ValuedOptionRow& row : valued_options)
    names.push_back(row.name);
  for (const FlagOptionRow& row : flag_options)
    names.push_back(row.name);
  return names;
}

// Names the options whose value may be left out. They never take the next word, so in "--trace
// demo.kem" the script name stays a script name and the trace goes to standard error.
bool host_option_value_only_after_equals(std::string_view name) {
  return name == "--trace" || name == "--trace-jumps";
}

// False means a flag or an unknown name alike, so a caller that needs to tell them apart has to
// check the name first.
bool host_option_takes_value(std::string_view name) {
  return valued_option_named(name) != nullptr;
}

// The config reader refuses these names in a file, the merge leaves them out of the settings in
// force, and the printed config skips them. An option that makes sense only for a single start
// belongs in this list as well as in its table.
bool host_option_for_command_line_only(std::string_view name) {
  constexpr std::string_view command_line_only[] = {
      "--help", "--version", "--config", "--no-config", "--print-config", "--check", "--format"};
  return std::find(std::begin(command_line_only), std::end(command_line_only), name) !=
         std::end(command_line_only);
}

// The way in for settings from the config file, where a flag is spelled out as yes or no and "no"
// switches it off. merge_config calls it on options that already hold the command line's values,
// and an apply function overwrites what it finds, so the caller has to skip the settings that the
// command line overrides.
std::string apply_host_option(HostOptions& options, const OptionSetting& setting) {
  if (const FlagOptionRow* flag = flag_option_named(setting.name)) {
    if (setting.value != "yes" && setting.value != "no")
      return setting.name + " takes yes or no, not '" + setting.value + "'";
    options.*(flag->flag) = setting.value == "yes";
    return {};
  }
  const ValuedOptionRow* valued = valued_option_named(setting.name);
  if (!valued) return "unknown option '" + setting.name + "'";
  return valued->apply(options, setting.value);
}

std::optional<std::string_view> nearest_host_option(std::string_view name) {
  std::optional<std::string_view> nearest;
  std::size_t nearest_distance = 0;
  for (std::string_view known : host_option_names()) {
    // The beginning of a known name counts as one edit however much is missing, so "--script"
    // finds "--script-encoding" in place of being nine edits away. The length test asks for at
    // least two characters after the dashes, because a single letter begins too many names.
    const std::size_t distance =
        known.starts_with(name) && name.size() > 3 ? 1 : edit_distance(name, known);
    // Strictly less, so the first of equally near names in table order is kept: "--sc" begins
    // several names and gives "--screenshot".
    if (!nearest || distance < nearest_distance) {
      nearest = known;
      nearest_distance = distance;
    }
  }
  // A name so far from every known one is no misspelling of any.
  const std::size_t letters = name.size() > 2 ? name.size() - 2 : 0;
  // The number of edits allowed grows with the letters after the dashes, one for every three, but
  // is at least 1 and at most 3. "--palete" has six letters and may differ by 2, so "--palette" at
  // distance 1 is suggested; a name of nine letters or more may differ by 3.
  if (!nearest ||
      nearest_distance > std::max<std::size_t>(1, std::min<std::size_t>(3, letters / 3)))
    return std::nullopt;
  return nearest;
}

namespace {

// Points to the help only when there is no name to suggest, which is why apply_option returns this
// message without adding its own hint.
std::string unknown_option(std::string_view name) {
  const std::optional<std::string_view> nearest = nearest_host_option(name);
  if (!nearest) return "unknown option '" + std::string(name) + "' (see kemu --help)";
  return "unknown option '" + std::string(name) + "' (did you mean '" + std::string(*nearest) +
         "'?)";
}

constexpr std::string_view see_help = " (see kemu --help)";

// Applies the host option at arguments[at], with its value from the next word when it has no
// "=value"; moves `at` past what it used. Gives the error, or an empty text.
std::string apply_option(CommandLine& command_line, const std::vector<std::string>& arguments,
                         std::size_t& at) {
  const OptionText option = split_option(arguments[at]);
  if (const FlagOptionRow* flag = flag_option_named(option.name)) {
    // On the command line a flag is given by its name alone, so "--mute=yes" is refused here
    // although the config file writes "mute = yes".
    if (option.value) return option.name + " takes no value" + std::string(see_help);
    command_line.options.*(flag->flag) = true;
    // Recorded as "yes" so that the setting has the same form as a config file line and can be
    // printed as one.
    command_line.settings.push_back({option.name, "yes"});
    return {};
  }
  const ValuedOptionRow* valued = valued_option_named(option.name);
  if (!valued) return unknown_option(option.name);
  std::string value;
  // The order of these cases sets where the value comes from: text after "=" wins, the trace
  // options fall back to standard error, and the rest take the next word whatever it looks like,
  // so "--keys --mute" types the text "--mute". Advancing the index here keeps parse_command_line
  // from reading that word again.
  if (option.value)
    value = *option.value;
  else if (host_option_value_only_after_equals(option.name))
    value = standard_error_value;
  else if (at + 1 < arguments.size())
    value = arguments[++at];
  else
    return option.name + " needs a value" + std::string(see_help);
  // Holds the value finally chosen, so a bare "--trace" is recorded as "-". It is added before the
  // value is checked; a refused one stays in the list, and the error tells the caller not to use
  // it.
  command_line.settings.push_back({option.name, value});
  const std::string error = valued->apply(command_line.options, value);
  return error.empty() ? error : error + std::string(see_help);
}

}  // namespace

// Stops at the first error and returns what was gathered up to then, so the error must be looked
// at before anything else. Key texts and the config file are not looked into here.
CommandLine parse_command_line(const std::vector<std::string>& arguments) {
  CommandLine command_line;
  bool options_ended = false;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    // Words with a single dash, such as "-x", also land here and are passed on as switches. After
    // "--" even a word that starts with two dashes is kept, including a second "--".
    if (options_ended || !argument.starts_with("--")) {
      command_line.arguments.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
      // Marks the first word that must be a script name. For "-x a.kem -- --odd" the arguments are
      // "-x", "a.kem" and "--odd", and this index is 2.
      command_line.names_from = command_line.arguments.size();
    } else {
      command_line.error = apply_option(command_line, arguments, at);
      if (!command_line.error.empty()) return command_line;
    }
  }
  // Without a "--" the index lies just past the last argument, so no word counts as standing
  // behind one.
  if (!options_ended) command_line.names_from = command_line.arguments.size();
  return command_line;
}

// Gives drive C: a default, the directory of the first script or, when none is named, that of the
// program itself. It has to run after the mounts have been applied, or it would take the place of
// one still to come.
void mount_first_script_directory(HostOptions& options,
                                  const std::optional<std::string>& first_script) {
  if (options.mounts.contains('C')) return;
  std::error_code error;
  const std::filesystem::path script =
      first_script ? std::filesystem::absolute(*first_script, error)
                   : std::filesystem::path(own_executable_path().value_or("."));
  // The error can only come from making the script's path absolute, and then the current directory
  // serves instead. With "demo/a.kem" started from /work, C: becomes /work/demo; the script need
  // not exist for this.
  options.mounts['C'] = error ? std::filesystem::path(".") : script.parent_path();
}

std::string host_options_help() {
  // A raw string, printed as it stands, so quotes and backslashes need no escapes, but a closing
  // parenthesis directly followed by a double quote would end it. Limits such as 1..16, 16 MiB and
  // 2^53 are typed in by hand and do not follow the constants above.
  return R"(Usage: kemu [host options] [switches] [script ...]
       kemu --import PICTURE OUT.pcx [import options]
       kemu --export-web DIR SCRIPT [--export-files=GLOB]

Runs KEMU scripts: each script named is compiled and run in turn; with no name,
the script next to the program (its path with the extension .KEM) is run.

Switches (as on DOS):
  -? -h -H /? /h /H   print the banner, the usage and the machine report, then
                      stop (exit status 255)
  -x /x               any other switch is ignored

Host options (an option's value follows it as --opt=VALUE or as the next word;
-- ends the host options, and every word after it is a script name):
  --headless            keep the screen in memory; no window (also when no
                        display can be opened, which kemu then says once)
  --scale=N             window pixels per screen pixel, 1..16 (default: the
                        largest that fits the display, at least 2)
  --aspect=lcd|square   pixels as tall as on the LCD (default) or square
  --palette=lcd|white|green
                        dark on grey-green glass (default), black on white,
                        or green on black; also the colours of --record
  --fullscreen          start the window in full screen
  --hold                when the last script has ended (not after a Ctrl-Break),
                        keep the window on the last screen until a key is pressed
                        or the window is closed; the title says how the run ended
  --capture-dir=DIR     F12 saves its kemu-N.png in DIR, which must exist
                        (default: the directory kemu started in)
  --record=FILE         record every picture the screen shows, with its display
                        time from the program's start: FILE.gif an animated GIF;
                        FILE.mp4 (H.264, AAC), FILE.webm (VP9, Opus) or FILE.mkv
                        (lossless FFV1, FLAC) a video with the speaker's sound
  --record-scale=N      recording pixels per screen pixel across, 1..8 (default
                        2: 1280 x 480 with --aspect=lcd); --aspect and --palette
                        apply to the recording too
  --slides=PATTERN      save the screen as --screenshot does whenever a script
                        starts a wait of 100 ms or more, a pause, or ends its run,
                        if it changed: "%d" or "%0Nd" in PATTERN becomes the
                        slide's number (1, 2, ...); a missing directory is made
  --contact-sheet=FILE.png
                        one picture of every slide in a grid, each with its
                        start time (mm:ss.cc)
  --max-time=SECONDS    stop as after a Ctrl-Break after that much host-clock
                        time (virtual time with --clock=virtual)
  --clock=real          time passes as on the wall clock (default)
  --clock=virtual       time stands still while the script computes and jumps
                        ahead while it waits: instant, repeatable runs
  --start-time=SECONDS  calendar time at start, in POSIX seconds (0 .. 2^53)
  --keys=KEYS           keys typed during the run (see below)
  --keys-file=FILE      the same, read from FILE (at most 16 MiB)
  --auto-key=KEY        without a window, type KEY (one item of KEYS with a
                        character: enter, space, "y") whenever a script would
                        wait forever for a key (pause, wait key, " cannot find")
  --console-log=FILE    append every console byte, unchanged, to FILE
  --console=utf8        mirror the console on standard output, converted from
                        Shift-JIS to UTF-8 (default)
  --console=sjis        mirror the console bytes unchanged
  --console=off         do not mirror the console
  --script-encoding=utf8|sjis
                        scripts are UTF-8, converted to Shift-JIS as they are read
                        (a byte-order mark is dropped), or Shift-JIS bytes; without
                        it they are Shift-JIS, and one that looks like UTF-8 is
                        warned of
  --mount=X:DIR         map DOS drive X: to the host directory DIR (repeatable);
                        unless C: is mounted, it is the host root /
  --mute                no live sound (the sound log and the WAV file are still
                        written); live sound plays only on the real clock
  --sound-log=FILE      write one line for every speaker change to FILE:
                        "MS on DIVISOR" or "MS off", MS the host-clock time in
                        milliseconds since the start (three decimals)
  --audio=FILE.wav      record the speaker into a WAV file (mono, 16-bit,
                        44100 Hz, in host-clock time from the program's start,
                        silence included)
  --screenshot=FILE     at the end of every script run, save the screen to FILE:
                        .pbm, .png or .pcx (one bit, 640 x 200, lit pixels black);
                        "%d" in FILE becomes the run's number (1, 2, ...)
  --disk-free=BYTES     the files scripts write (variable files) may take BYTES
                        bytes in all; a write beyond that fails as on a full disk
  --config=FILE         read the default options from FILE in place of the
                        config file ($XDG_CONFIG_HOME/kemu/kemu.conf, by default
                        ~/.config/kemu/kemu.conf)
  --no-config           read no config file
  --print-config        print the options in force in the config file's form
                        and stop
  --built-in-programs   child zorva (also ZORVA.EXE, any letter case, without a
                        directory part) runs the data bank reader built into
                        kemu, on kemu's drives, in place of the zorva program
  --trace[=FILE]        write one line for every statement run to FILE (standard
                        error without one, or with -): the host-clock time in ms,
                        FILE:LINE, the statement and the variables it changed
  --trace-jumps[=FILE]  the same for goto, gosub, return, the then jumps taken
                        and the next that loops back
  --check               compile the scripts named without running anything and
                        list every finding: lines that do not compile, jumps to
                        no label, names cut to 16 characters, labels defined
                        twice, for or next without the other, tune letters no
                        command reads, files no name finds (exit 0: none, 1:
                        some; other host options are ignored)
  --format=gcc|json     how --check writes its findings: FILE:LINE: error|warning:
                        MESSAGE lines (default), or one JSON array
  --safe                for scripts from elsewhere: system and child run nothing
                        (child zorva runs the built-in reader), each refusal
                        said on stderr; C: is the first script's directory
                        unless mounted, and no name reaches outside the mounted
                        directories (no .. above a root, no link leading out)
  --help                print this text
  --version             print the version

The config file holds default host options, one "name = value" a line: the
option's name without its dashes (scale = 3, palette = green; a flag takes yes
or no, as in mute = yes); lines starting with # are comments. The command line
wins over it; a --mount replaces the file's for its own drive only.

In the window: F11 or Alt+Enter toggles the full screen, F12 saves the screen as
kemu-N.png, Ctrl+Pause and Ctrl+F11 are Ctrl-Break, and closing the window (or
losing it or the display) stops the program as a Ctrl-Break that stays raised.

KEYS is a list of items separated by blanks:
  @MS        the following keys arrive MS milliseconds after the start
  +MS        the following keys arrive MS milliseconds after the previous item
  "text"     each character typed as its key (\" and \\ inside quotes)
  NAME       enter esc tab backspace space up down left right home end pgup
             pgdn ins del f1..f12 ctrl-a..ctrl-z ctrl-break, or one character
Keys before the first @MS or +MS are typed when the first script first looks
at the keyboard (a pause, a wait, key), after its clock measurement; a +MS
after them counts from then. Without a window these are the only keys: a
script that would wait forever for one is stopped, said once on stderr, and
the next script named runs (see --auto-key).

Picture import: kemu --import PICTURE OUT.pcx reads a PNG, JPEG, GIF or BMP
picture and writes a one-plane, one-bit PCX file that print shows as the picture
looks on paper (dark parts lit, light and transparent parts glass), at its own
size; exit status 0 when it was written, 2 when the command line or the picture
cannot be used (said on stderr), 3 when the file cannot be written. Options:
  --import              read PICTURE and write OUT.pcx instead of running scripts
  --size=WxH            the box the picture goes into, at most 640x200 (default)
  --fit                 the largest size inside the box that keeps the picture's
                        shape on the LCD, whose pixels are 6 high to 5 wide
                        (default)
  --fill                cover the box, keeping the shape; the middle is kept
  --stretch             fill the box exactly
  --dither=floyd-steinberg|ordered|threshold
                        how grey becomes dots (default floyd-steinberg)
  --invert              flip every pixel

Web export: kemu --export-web DIR SCRIPT runs nothing and writes a folder that
any static web server hosts, in which the web player plays SCRIPT: index.html,
kemu.js, kemu.wasm, player.js, player.css, files.json, the script and every file
of the script's directory tree; DIR is created if missing, files of the same
names are replaced. The player is taken from build-web/ beside kemu's build tree
or from PREFIX/share/kemu/web. Exit status 0 when it was written, 2 when the
command line cannot be used or no web build is found (run ./build.sh web), 3
when a file cannot be read or written. Options:
  --export-web=DIR      export to DIR instead of running scripts
  --export-files=GLOB   export only the files of the script's tree whose path
                        (relative to the script's directory, with /) matches
                        GLOB; may be given more than once; the script is
                        always exported

Exit status:
  0    the scripts ran without a fault (also after a Ctrl-Break)
  1    a script divided by zero
  2    a host option or a config file line was refused; nothing ran
  3    the scripts ran, but an output could not be written (said on stderr)
  4    a script failed: it could not be opened, stopped compiling at a line, or
       reported a fault while it ran; each fault is also one line on stderr:
       "kemu: FILE:LINE: MESSAGE"
  255  the usage switch was given
When several apply, the first of 2, 1, 3, 4 wins. With --check: 0 when there is
no finding, 1 when there is any, 2 when no script is named.

Original usage:
  USAGE:KEMU.EXE [filename]
    filename = program file name
)";
}

}  // namespace kemu::platform
