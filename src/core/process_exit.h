// Unwinding from deep inside a statement. ProcessExit ends the whole process with a status (a
// division by zero); it unwinds to main, so the host still tidies up on the way out.
#pragma once

namespace kemu::core {

struct ProcessExit {
  int status;
};

// Ends the running script from deep inside a statement, as a Ctrl-Break during a pause
// does: the next script named still runs.
struct ScriptEnd {};

}  // namespace kemu::core
