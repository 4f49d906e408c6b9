// The execution loop: walks the program list and runs each node's handler.
#pragma once

#include "core/interpreter.h"
#include "core/program.h"
#include "core/statement_table.h"

namespace kemu::core {

// Runs the program from its first statement: 0 when it ended normally (the list ran out,
// or a handler gave no next node), -1 when a Ctrl-Break ended it.
int run_program(Interpreter& interpreter);

// Makes `node` the current node and runs it; gives the node to run next, or null.
inline const ProgramNode* run_node(Interpreter& interpreter, const ProgramNode* node) {
  interpreter.current_node = node;
  interpreter.current_line = node->line_number;
  return node->handler(interpreter);
}

}  // namespace kemu::core
