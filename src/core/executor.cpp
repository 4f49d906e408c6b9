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

// The statements that may reach the host: the executor's inline routines and the handlers.
const ProgramNode* run_statement(Interpreter& interpreter, const ProgramNode* node) {
  interpreter.current_node = node;
  switch (node->fast) {
    case FastForm::numeric_assignment:
      return vars::run_numeric_assignment(interpreter);
    case FastForm::if_then:
      return run_if(interpreter);
    case FastForm::go_to:
      return run_goto(interpreter);
    case FastForm::gosub:
    case FastForm::gosub_to:
      return run_gosub(interpreter);
    case FastForm::return_from:
    case FastForm::return_to:
      return run_return(interpreter);
    case FastForm::for_loop:
    case FastForm::for_constant_bounds:
      return run_for(interpreter);
    case FastForm::next:
    case FastForm::next_step:
      return run_next(interpreter);
    default:
      return node->handler(interpreter);
  }
}

// The sum of a variable and a constant, in the 32-bit wrap-around arithmetic of expressions.
std::int32_t variable_plus_constant(const vars::VariableStore& variables,
                                    const FastOperands& operands) {
  const auto sum = static_cast<std::uint32_t>(variables.get_numeric(operands.source_variable)) +
                   static_cast<std::uint32_t>(operands.constant);
  return static_cast<std::int32_t>(sum);
}

// The next node of a fast comparison: the target when it holds.
const ProgramNode* jump_if(bool holds, const ProgramNode* node) {
  return holds ? node->operands.target : node->next;
}

std::int16_t left_side(const vars::VariableStore& variables, const ProgramNode* node) {
  return variables.get_numeric(node->operands.source_variable);
}
std::int16_t right_side(const ProgramNode* node) {
  return static_cast<std::int16_t>(node->operands.constant);
}

// The innermost loop when this for re-enters it (the body goes on), else null.
const ProgramNode* reentered_loop(const LoopStack& loops, const ProgramNode* node) {
  const ProgramNode* top = loops.top();
  return top && top->operands.target_variable == node->operands.target_variable ? top : nullptr;
}

// The innermost loop when this next may step it from its constant bounds, else null.
const ProgramNode* constant_loop_of_next(const LoopStack& loops, const ProgramNode* node) {
  const ProgramNode* top = loops.top();
  if (!top || top->fast != FastForm::for_constant_bounds) return nullptr;
  const std::int16_t named = node->operands.target_variable;
  return named == -1 || named == top->operands.target_variable ? top : nullptr;
}

// Steps a loop with constant bounds: its for node again while it goes on, else past the next.
const ProgramNode* step_constant_loop(Interpreter& interpreter, const ProgramNode* for_node,
                                      const ProgramNode* next_node) {
  const FastOperands& loop = for_node->operands;
  const auto step = static_cast<std::int16_t>(loop.constant);
  const std::int16_t value = vars::low_16_bits(
      interpreter.variables.get_numeric(loop.target_variable) + static_cast<std::int32_t>(step));
  interpreter.variables.set_numeric(loop.target_variable, value);
  if (loop_goes_on(step, value, loop.limit)) return for_node;
  interpreter.loops.pop();
  return next_node->next;
}

}  // namespace

// The quiet polls are counted down in a register; the fast forms reach nothing of the host,
// and before anything else runs the count left goes back to the host, whose clock counts
// each poll taken.
int run_program(Interpreter& interpreter, FormChoice choice) {
  choose_fast_forms(interpreter, choice);
  platform::Host& host = interpreter.host;
  vars::VariableStore& variables = interpreter.variables;
  const ProgramNode* node = interpreter.program.first();
  std::int64_t quiet_polls = host.quiet_polls();
  while (node) {
    if (--quiet_polls < 0) {
      host.give_back_quiet_polls(0);
      if (host.break_flag()) {
        host.clear_break_flag();
        interpreter.current_node = node;
        return -1;
      }
      quiet_polls = host.quiet_polls();
    }
    switch (node->fast) {
      case FastForm::label:
        node = node->next;
        continue;
      case FastForm::assign_sum:
        variables.set_numeric(node->operands.target_variable,
                              variable_plus_constant(variables, node->operands));
        node = node->next;
        continue;
      case FastForm::assign_constant:
        variables.set_numeric(node->operands.target_variable, node->operands.constant);
        node = node->next;
        continue;
      case FastForm::jump_if_less:
        node = jump_if(left_side(variables, node) < right_side(node), node);
        continue;
      case FastForm::jump_if_less_or_equal:
        node = jump_if(left_side(variables, node) <= right_side(node), node);
        continue;
      case FastForm::jump_if_equal:
        node = jump_if(left_side(variables, node) == right_side(node), node);
        continue;
      case FastForm::jump_if_not_equal:
        node = jump_if(left_side(variables, node) != right_side(node), node);
        continue;
      case FastForm::jump_if_greater_or_equal:
        node = jump_if(left_side(variables, node) >= right_side(node), node);
        continue;
      case FastForm::jump_if_greater:
        node = jump_if(left_side(variables, node) > right_side(node), node);
        continue;
      case FastForm::jump:
        node = node->operands.target;
        continue;
      case FastForm::gosub_to:
        if (!interpreter.returns.push(node)) break;
        node = node->operands.target;
        continue;
      case FastForm::return_to:
        if (interpreter.returns.empty()) break;
        node = interpreter.returns.pop()->next;
        continue;
      case FastForm::for_constant_bounds:
        if (!reentered_loop(interpreter.loops, node)) break;
        node = node->next;
        continue;
      case FastForm::next_step:
        if (const ProgramNode* loop = constant_loop_of_next(interpreter.loops, node)) {
          node = step_constant_loop(interpreter, loop, node);
          continue;
        }
        break;
      default:
        break;
    }
    // Anything else, and a fast form that found more to do (an error, a first entry into a
    // loop), runs its statement's own routine.
    host.give_back_quiet_polls(quiet_polls);
    node = run_statement(interpreter, node);
    quiet_polls = host.quiet_polls();
  }
  host.give_back_quiet_polls(quiet_polls);
  return 0;
}

}  // namespace kemu::core
