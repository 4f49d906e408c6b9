// The running program's own file, as the operating system names it.
#pragma once

#include <optional>
#include <string>

namespace kemu::platform {

// The host path of the running executable, or none when the system does not say.
std::optional<std::string> own_executable_path();

}  // namespace kemu::platform
