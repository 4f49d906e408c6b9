// Failures of the output files, each said once.
#include "platform/output_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kemu::platform {

// Remembers the names of failed files in a set, so a name's first failure prints its reason and
// later ones return silently.
void OutputFailures::report(std::string_view file_name, std::string_view reason) {
  if (!failed_files_.emplace(file_name).second) return;
  std::fprintf(stderr, "kemu: cannot write '%.*s': %.*s\n", static_cast<int>(file_name.size()),
               file_name.data(), static_cast<int>(reason.size()), reason.data());
  std::fflush(stderr);
}

void OutputFailures::report_errno(std::string_view file_name) {
  // errno is read here, so call this before anything else can change it.
  report(file_name, std::strerror(errno));
}

}  // namespace kemu::platform
