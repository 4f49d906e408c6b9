// The execution loop: walks the program list and runs each node's handler.
#pragma once

#include "core/program.h"

namespace kemu::core {

struct Interpreter;

// Runs the program from its first statement: 0 when it ended normally (the list ran out,
// or a handler gave no next node), -1 when a Ctrl-Break ended it.
int run_program(Interpreter& interpreter);

// Makes `node` the current node and runs it; gives the node to run next, or null.
const ProgramNode* run_node(Interpreter& interpreter, const ProgramNode* node);

}  // namespace kemu::core
