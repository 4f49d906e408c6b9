// The config file of default host options ($XDG_CONFIG_HOME/kemu/kemu.conf), merged under
// the command line, and the options in force written back in the file's form.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/options/host_options.h"

namespace kemu::platform {

// The file read when the command line names none: $XDG_CONFIG_HOME/kemu/kemu.conf, or
// ~/.config/kemu/kemu.conf; none when neither variable is set.
std::optional<std::filesystem::path> default_config_path();

// One "name = value" line, the name given its dashes.
struct ConfigSetting {
  OptionSetting setting;
  int line = 0;
};

struct ConfigFile {
  std::vector<ConfigSetting> settings;
  std::string error;  // "FILE:LINE: why", or empty
};

// Reads the lines of a config file's text; `file_name` goes into the error.
ConfigFile parse_config_text(std::string_view text, const std::string& file_name);

struct OptionsInForce {
  HostOptions options;
  // What set them, each once, in the order of the option table.
  std::vector<OptionSetting> settings;
  std::string error;  // said after "kemu: "; empty when every setting was taken
};

// The command line's options over the config file's: a file setting counts only where the
// command line sets nothing of the same kind (a --mount only replaces its own drive).
OptionsInForce merge_config(const CommandLine& command_line, const ConfigFile& config);

// Reads the config file the command line asks for (none with --no-config, the default one
// when it exists) and merges it under the command line.
OptionsInForce options_in_force(const CommandLine& command_line);

// The settings in force in the config file's form, the defaults included.
std::string config_text(const std::vector<OptionSetting>& settings);

}  // namespace kemu::platform
