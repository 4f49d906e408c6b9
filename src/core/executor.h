// The execution loop: walks the program list and runs each node's statement.
#pragma once

#include "core/fast_forms.h"
#include "core/interpreter.h"

namespace kemu::core {

// Runs the program from its first statement: 0 when it ended normally (the list ran out,
// or a handler gave no next node), -1 when a Ctrl-Break ended it.
// `choice` runs every statement through its own routine instead of the fast forms, as the
// reference that tests hold the fast forms against.
int run_program(Interpreter& interpreter, FormChoice choice = FormChoice::fast);

}  // namespace kemu::core
