// The execution traces' files.
#include "platform/capture/trace_output.h"

#include <cstdio>

namespace kemu::platform {

TraceOutput::TraceOutput(const TraceTarget& target, OutputFailures& failures)
    : wanted_(target.wanted), failures_(failures) {
  if (!wanted_ || !target.file) return;
  file_name_ = target.file->string();
  file_.reset(std::fopen(file_name_.c_str(), "wb"));
  if (!file_) failures_.report_errno(file_name_);
}

// Standard error is written line by line as it comes; a file is buffered.
void TraceOutput::write(std::string_view line) {
  if (!wanted_) return;
  if (file_name_.empty()) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    return;
  }
  if (file_ && std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size()) fail();
}

void TraceOutput::finish() {
  if (file_ && std::fflush(file_.get()) != 0) fail();
}

void TraceOutput::fail() {
  failures_.report_errno(file_name_);
  file_.reset();
}

}  // namespace kemu::platform
