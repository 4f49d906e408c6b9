// Where the execution traces go: a file each, or standard error.
#pragma once

#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/options/host_options.h"
#include "platform/output_files.h"

namespace kemu::platform {

// One trace: its file is made when the program starts; a file that cannot be opened or
// written is an output failure, and the trace stops there.
class TraceOutput {
 public:
  TraceOutput(const TraceTarget& target, OutputFailures& failures);
  bool wanted() const { return wanted_; }
  void write(std::string_view line);
  // Writes out what is buffered; the program is ending.
  void finish();

 private:
  void fail();

  bool wanted_;
  std::string file_name_;
  OutputFailures& failures_;
  FilePointer file_;
};

// The two traces, by kind.
class TraceOutputs {
 public:
  TraceOutputs(const HostOptions& options, OutputFailures& failures)
      : statements_(options.trace, failures), jumps_(options.trace_jumps, failures) {}
  TraceRequest request() const { return {statements_.wanted(), jumps_.wanted()}; }
  void write(TraceKind kind, std::string_view line) {
    (kind == TraceKind::statements ? statements_ : jumps_).write(line);
  }
  void finish() {
    statements_.finish();
    jumps_.finish();
  }

 private:
  TraceOutput statements_;
  TraceOutput jumps_;
};

}  // namespace kemu::platform
