// The files kemu writes for its user (the console log, the console mirror and, as they come,
// screenshots, sound logs, WAV and GIF recordings). A failure to open or to write one is said
// once on standard error with the file's name and the reason; the scripts run on, and the
// program ends with exit status 3.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace kemu::platform {

// The exit status of a run whose scripts ran but one of whose outputs could not be written.
constexpr int exit_output_failed = 3;

class OutputFailures {
 public:
  // Says the failure on standard error, unless this file has failed before.
  void report(std::string_view file_name, std::string_view reason);
  // Says the failure with the text of the current errno as the reason.
  void report_errno(std::string_view file_name);
  bool any() const { return !failed_files_.empty(); }

 private:
  std::set<std::string, std::less<>> failed_files_;
};

}  // namespace kemu::platform
