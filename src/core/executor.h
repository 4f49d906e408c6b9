// The execution loop: walks the program list and runs each node's statement.
#pragma once

#include "core/interpreter.h"

namespace kemu::core {

// Runs the program from its first statement: 0 when it ended normally (the list ran out,
// or a handler gave no next node), -1 when a Ctrl-Break ended it.
int run_program(Interpreter& interpreter);

}  // namespace kemu::core
