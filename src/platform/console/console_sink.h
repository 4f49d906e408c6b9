// Where console bytes go: appended unchanged to the console log, and mirrored on standard
// output for the user, converted from Shift-JIS to UTF-8 unless told otherwise.
#pragma once

#include <string>
#include <string_view>

#include "platform/console/sjis.h"
#include "platform/host.h"
#include "platform/options/host_options.h"
#include "platform/output_files.h"

namespace kemu::platform {

class ConsoleSink {
 public:
  // `log` may be null (no console log); `log_name` names it in failure messages.
  ConsoleSink(ConsoleMirror mirror, FilePointer log, std::string log_name, OutputFailures& failures)
      : mirror_(mirror),
        log_(std::move(log)),
        log_name_(std::move(log_name)),
        failures_(failures) {}

  // Writes the bytes at once: nothing waits in a buffer when the program stops. A failed
  // write is reported, and that output is written no more.
  void write(std::string_view bytes);

 private:
  void write_log(std::string_view bytes);
  void write_mirror(std::string_view bytes);

  ConsoleMirror mirror_;
  FilePointer log_;
  std::string log_name_;
  OutputFailures& failures_;
  SjisToUtf8Stream to_utf8_;
};

}  // namespace kemu::platform
