// The execution loop. Control flow lives in the handlers' results: most give the next
// node, jumps another one, and end or an error null.
#include "core/executor.h"

#include "core/for_next.h"
#include "core/if_statement.h"
#include "core/interpreter.h"
#include "core/jumps.h"
#include "core/statement_table.h"
#include "vars/assignment.h"

namespace kemu::core {

namespace {

// The statements loops are made of run here without a call; every other one through the
// handler its node holds.
const ProgramNode* run_statement(Interpreter& interpreter, const ProgramNode* node) {
  switch (node->code) {
    case StatementCode::label:
      return run_no_operation(interpreter);
    case StatementCode::numeric_assignment:
      return vars::run_numeric_assignment(interpreter);
    case StatementCode::if_then:
      return run_if(interpreter);
    case StatementCode::go_to:
      return run_goto(interpreter);
    case StatementCode::gosub:
      return run_gosub(interpreter);
    case StatementCode::return_from:
      return run_return(interpreter);
    case StatementCode::for_loop:
      return run_for(interpreter);
    case StatementCode::next:
      return run_next(interpreter);
    default:
      return node->handler(interpreter);
  }
}

}  // namespace

int run_program(Interpreter& interpreter) {
  platform::Host& host = interpreter.host;
  const ProgramNode* node = interpreter.program.first();
  while (node) {
    if (host.poll_break_flag()) {
      host.clear_break_flag();
      return -1;
    }
    interpreter.current_node = node;
    node = run_statement(interpreter, node);
  }
  return 0;
}

}  // namespace kemu::core
