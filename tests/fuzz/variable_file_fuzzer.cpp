// Fuzzes the variable-file reader with any file and any range: it must neither crash nor
// touch a variable outside the range, whatever the file holds (short, odd-sized, foreign).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless_host.h"
#include "varfile/variable_file.h"
#include "vars/variable_store.h"

namespace {

constexpr std::size_t settings_size = 5;  // first, last (int16 each), extra count
constexpr std::int16_t untouched = 0x5A5A;

std::int16_t int16_at(const std::uint8_t* data) {
  return static_cast<std::int16_t>(data[0] | (data[1] << 8));
}

kemu::platform::HeadlessHost& quiet_host() {
  static kemu::platform::HeadlessHost host = [] {
    kemu::platform::HostOptions options;
    options.clock_mode = kemu::platform::ClockMode::virtual_time;
    options.console_mirror = kemu::platform::ConsoleMirror::off;
    return kemu::platform::HeadlessHost(options, {}, nullptr);
  }();
  return host;
}

// The file is written in a directory of this process's own, in memory where there is one,
// and named by its absolute path (drive C: is the host root). The working directory stays,
// so that libFuzzer's relative paths keep working.
const std::string& scratch_file() {
  static const std::string name = [] {
    const std::filesystem::path memory = "/dev/shm";
    const auto base =
        std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path();
    const auto directory = base / ("kemu-varfile-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    return (directory / "v.val").string();
  }();
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < settings_size) return 0;
  std::ofstream(scratch_file(), std::ios::binary)
      .write(reinterpret_cast<const char*>(data + settings_size),
             static_cast<std::streamsize>(size - settings_size));
  kemu::vars::VariableStore variables;
  if (variables.set_extra_count(static_cast<std::int16_t>(data[4] % 64)) != 0) return 0;
  const int count = kemu::vars::letter_variable_count + variables.extra_count();
  for (int i = 0; i < count; ++i)
    variables.set_numeric(static_cast<std::int16_t>(i), untouched);
  const std::int16_t first = int16_at(data);
  const std::int16_t last = int16_at(data + 2);
  kemu::varfile::read_variable_file(quiet_host(), variables, scratch_file(), first, last);
  for (int i = 0; i < count; ++i) {
    const bool in_range = i >= first && i <= last;
    if (!in_range && variables.get_numeric(static_cast<std::int16_t>(i)) != untouched) std::abort();
  }
  return 0;
}
