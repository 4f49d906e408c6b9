// The wait statement, which waits once or sets the automatic pause, and pause, which waits
// for a key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/program.h"
#include "host/timing.h"

namespace kemu::core {
struct Interpreter;
}

namespace kemu::host {

struct WaitArgs : core::ArgumentBlock {
  std::uint16_t wait_count = 0;
  WaitMode mode = WaitMode::once;
};

// "wait N" waits N units; "wait N,off|on|key" and "wait off|on|key" set the automatic pause.
// An argument that does not begin with a digit gives a count of 0.
int compile_wait(core::Interpreter& interpreter, std::uint16_t line_number,
                 std::optional<std::string> text);
// wait: waits once (a Ctrl-Break ends the run) or sets the automatic pause.
const core::ProgramNode* run_wait(core::Interpreter& interpreter);
// pause: waits for a key; Ctrl-C or Ctrl-Break ends the run.
const core::ProgramNode* run_pause(core::Interpreter& interpreter);

}  // namespace kemu::host
