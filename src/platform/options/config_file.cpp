// The config file: its lines, its place, and how its settings sit under the command line's.
#include "platform/options/config_file.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

#include "platform/keys/key_script.h"
#include "platform/options/text_file.h"

namespace kemu::platform {

namespace {

// A config file is a few lines; anything larger is not one.
constexpr std::uintmax_t largest_config_file_mib = 1;

// What --print-config shows for an option nothing set; flags show "no".
struct DefaultValue {
  std::string_view name;
  std::string_view value;
};

// clang-format off
constexpr DefaultValue defaults[] = {
  {"--clock",   "real"},
  {"--console", "utf8"},
  {"--aspect",  "lcd"},
  {"--palette", "lcd"},
};
// clang-format on

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return text;
}

// An option's name as the file writes it: without the dashes.
std::string_view file_name_of(std::string_view option) {
  return option.substr(2);
}

std::string unknown_name(std::string_view name) {
  const std::optional<std::string_view> nearest = nearest_host_option("--" + std::string(name));
  std::string error = "unknown option '" + std::string(name) + "'";
  if (nearest) error += " (did you mean '" + std::string(file_name_of(*nearest)) + "'?)";
  return error;
}

bool known_option(const std::string& name) {
  const std::vector<std::string_view> names = host_option_names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Why a line cannot be used, or empty; `setting` gets what it says.
std::string read_line(std::string_view line, OptionSetting& setting) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos)
    return "expected name = value, not '" + std::string(line) + "'";
  const std::string_view name = trimmed(line.substr(0, equals));
  setting = {"--" + std::string(name), std::string(trimmed(line.substr(equals + 1)))};
  if (name.empty() || name.starts_with('-') || !known_option(setting.name))
    return unknown_name(name);
  if (host_option_for_command_line_only(setting.name))
    return std::string(name).insert(0, 1, '\'') + "' is for the command line only";
  return {};
}

// What a setting replaces: the same option, or for --mount the same drive. The keys of
// either keys option make one list, which the command line's replaces as a whole.
std::string kind_of(const OptionSetting& setting) {
  if (setting.name == "--keys-file") return "--keys";
  if (setting.name == "--mount" && !setting.value.empty())
    return "--mount " +
           std::string(
               1, static_cast<char>(std::toupper(static_cast<unsigned char>(setting.value[0]))));
  return setting.name;
}

// An option's error as the file names it: "scale takes ...", not "--scale takes ...".
std::string in_file_terms(const std::string& error, const std::string& name) {
  return error.starts_with(name) ? error.substr(2) : error;
}

// Applies a file setting on its own first, so that a line is refused even where the
// command line overrides it; a keys setting must also read as keys.
std::string check_setting(const OptionSetting& setting) {
  HostOptions alone;
  const std::string error = apply_host_option(alone, setting);
  if (!error.empty()) return in_file_terms(error, setting.name);
  if (kind_of(setting) != "--keys") return {};
  const std::string keys_error = parse_key_script(alone.keys_text).error;
  if (keys_error.empty()) return {};
  return std::string(file_name_of(setting.name)) + ": " + keys_error;
}

// Each kind once, the last given, but every keys setting; in the option table's order.
std::vector<OptionSetting> settings_in_force(const std::vector<OptionSetting>& given) {
  std::vector<OptionSetting> kept;
  for (std::size_t at = 0; at < given.size(); ++at) {
    const std::string kind = kind_of(given[at]);
    const bool replaced = kind != "--keys" && std::any_of(given.begin() + at + 1, given.end(),
                                                          [&](const OptionSetting& later) {
                                                            return kind_of(later) == kind;
                                                          });
    if (!replaced) kept.push_back(given[at]);
  }
  std::vector<OptionSetting> ordered;
  for (std::string_view name : host_option_names()) {
    for (const OptionSetting& setting : kept) {
      if (setting.name == name) ordered.push_back(setting);
    }
  }
  return ordered;
}

std::string default_line(std::string_view name) {
  const std::string line_start = std::string(file_name_of(name)) + " = ";
  if (!host_option_takes_value(name)) return line_start + "no\n";
  for (const DefaultValue& fallback : defaults) {
    if (fallback.name == name) return line_start + std::string(fallback.value) + "\n";
  }
  return {};
}

}  // namespace

std::optional<std::filesystem::path> default_config_path() {
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  if (config_home && *config_home) return std::filesystem::path(config_home) / "kemu/kemu.conf";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".config/kemu/kemu.conf";
  return std::nullopt;
}

ConfigFile parse_config_text(std::string_view text, const std::string& file_name) {
  ConfigFile config;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (line.empty() || line.starts_with('#')) continue;
    OptionSetting setting;
    std::string error = read_line(line, setting);
    if (error.empty()) error = check_setting(setting);
    if (!error.empty()) {
      config.error = file_name + ":" + std::to_string(number) + ": " + error;
      return config;
    }
    config.settings.push_back({std::move(setting), number});
  }
  return config;
}

OptionsInForce merge_config(const CommandLine& command_line, const ConfigFile& config) {
  OptionsInForce result{command_line.options, {}, config.error};
  if (!result.error.empty()) return result;
  std::set<std::string> kinds_on_line;
  std::vector<OptionSetting> given;
  for (const OptionSetting& setting : command_line.settings) {
    if (!host_option_for_command_line_only(setting.name)) kinds_on_line.insert(kind_of(setting));
  }
  for (const ConfigSetting& line : config.settings) {
    if (kinds_on_line.contains(kind_of(line.setting))) continue;
    result.error = apply_host_option(result.options, line.setting);
    if (!result.error.empty()) return result;
    given.push_back(line.setting);
  }
  for (const OptionSetting& setting : command_line.settings) {
    if (!host_option_for_command_line_only(setting.name)) given.push_back(setting);
  }
  result.settings = settings_in_force(given);
  return result;
}

OptionsInForce options_in_force(const CommandLine& command_line) {
  const HostOptions& options = command_line.options;
  if (options.no_config) return merge_config(command_line, {});
  const std::optional<std::filesystem::path> path =
      options.config_file ? options.config_file : default_config_path();
  std::error_code missing;
  if (!path || (!options.config_file && !std::filesystem::exists(*path, missing)))
    return merge_config(command_line, {});
  const TextFile file = read_text_file(*path, largest_config_file_mib);
  if (!file.error.empty()) {
    OptionsInForce refused{options, {}, {}};
    refused.error = "cannot read the config file '" + path->string() + "': " + file.error;
    return refused;
  }
  return merge_config(command_line, parse_config_text(file.text, path->string()));
}

std::string config_text(const std::vector<OptionSetting>& settings) {
  std::string text;
  for (std::string_view name : host_option_names()) {
    if (host_option_for_command_line_only(name)) continue;
    bool set = false;
    for (const OptionSetting& setting : settings) {
      if (setting.name != name) continue;
      text += std::string(file_name_of(name)) + " = " + setting.value + "\n";
      set = true;
    }
    if (!set) text += default_line(name);
  }
  return text;
}

}  // namespace kemu::platform
