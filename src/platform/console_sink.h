// Where console bytes go: appended unchanged to the console log, and mirrored on standard
// output for the user, converted from Shift-JIS to UTF-8 unless told otherwise.
#pragma once

#include <string_view>

#include "platform/host.h"
#include "platform/host_options.h"
#include "platform/sjis.h"

namespace kemu::platform {

class ConsoleSink {
 public:
  ConsoleSink(ConsoleMirror mirror, FilePointer log) : mirror_(mirror), log_(std::move(log)) {}

  // Writes the bytes at once: nothing waits in a buffer when the program stops.
  void write(std::string_view bytes);

 private:
  ConsoleMirror mirror_;
  FilePointer log_;
  SjisToUtf8Stream to_utf8_;
};

}  // namespace kemu::platform
