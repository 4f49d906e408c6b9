// Reading a short text file that the command line names (a keys file, a config file).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace kemu::platform {

struct TextFile {
  std::string text;
  std::string error;  // why it was not read ("it is a directory"), or empty
};

// The whole file, read up to `largest_mib` MiB, so that a device named by mistake is refused
// instead of read without end; pipes (a shell's <(...)) are fine.
TextFile read_text_file(const std::filesystem::path& path, std::uintmax_t largest_mib);

}  // namespace kemu::platform
