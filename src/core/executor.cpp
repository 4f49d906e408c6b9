// The execution loop. Control flow lives in the handlers' results: most give the next
// node, jumps another one, and end or an error null.
#include "core/executor.h"

#include "core/interpreter.h"
#include "core/statement_table.h"

namespace kemu::core {

int run_program(Interpreter& interpreter) {
  const ProgramNode* node = interpreter.program.first();
  while (node) {
    if (interpreter.check_break(BreakCheck::clear_flag)) return -1;
    node = run_node(interpreter, node);
  }
  return 0;
}

}  // namespace kemu::core
