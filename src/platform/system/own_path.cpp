// The running program's own file on Linux: the link /proc/self/exe.
#include "platform/system/own_path.h"

#include <filesystem>
#include <system_error>

namespace kemu::platform {

std::optional<std::string> own_executable_path() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path.string();
}

}  // namespace kemu::platform
