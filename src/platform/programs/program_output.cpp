// Shift-JIS text on standard output.
#include "platform/programs/program_output.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace kemu::platform {

namespace {

// Sends bytes to stdout and flushes after each write, passing them through a stateful converter
// only when the constructor found a terminal.
void write_now(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

ProgramOutput::ProgramOutput() : convert_(isatty(STDOUT_FILENO) == 1) {}

ProgramOutput::~ProgramOutput() {
  // Unconverted output holds nothing back, so only the converter needs emptying.
  if (convert_) write_now(to_utf8_.flush());
}

void ProgramOutput::write(std::string_view bytes) {
  write_now(convert_ ? to_utf8_.feed(bytes) : std::string(bytes));
}

}  // namespace kemu::platform
