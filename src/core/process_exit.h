// Ends the whole process with a status from deep inside a statement (a division by zero).
// It unwinds to main, so the host still tidies up on the way out.
#pragma once

namespace kemu::core {

struct ProcessExit {
  int status;
};

}  // namespace kemu::core
