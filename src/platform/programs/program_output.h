// Standard output for a program whose texts are Shift-JIS bytes: converted to UTF-8 when
// standard output is a terminal, written unchanged to a file or pipe.
#pragma once

#include <string_view>

#include "platform/console/sjis.h"

namespace kemu::platform {

class ProgramOutput {
 public:
  ProgramOutput();
  // Writes and flushes at once, so the output keeps its order with other programs'.
  void write(std::string_view bytes);
  // Passes on a lead byte still held back.
  ~ProgramOutput();
  ProgramOutput(const ProgramOutput&) = delete;
  ProgramOutput& operator=(const ProgramOutput&) = delete;

 private:
  bool convert_;
  SjisToUtf8Stream to_utf8_;
};

}  // namespace kemu::platform
