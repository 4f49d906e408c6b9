// A fresh directory of a test's own under the system's temporary folder.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace kemu::testing {

// Makes the new directory PREFIX-XXXXXX (six random characters); throws when it cannot.
inline std::filesystem::path fresh_temporary_directory(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::filesystem::filesystem_error("cannot make a temporary directory", pattern,
                                            std::error_code(errno, std::generic_category()));
  return pattern;
}

}  // namespace kemu::testing
