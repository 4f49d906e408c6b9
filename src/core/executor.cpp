// The execution loop. Control flow lives in the handlers' results: most give the next
// node, jumps another one, and end or an error null.
#include "core/executor.h"

#include <cstddef>
#include <iterator>

#include "core/for_next.h"
#include "core/if_statement.h"
#include "core/interpreter.h"
#include "core/jumps.h"
#include "core/statement_table.h"
#include "vars/assignment.h"

namespace kemu::core {

namespace {

// The statements that may reach the host: the executor's inline routines and the handlers.
const ProgramNode* run_statement(Interpreter& interpreter, const Instruction& instruction) {
  interpreter.current_node = instruction.node;
  switch (instruction.form) {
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
      return instruction.node->handler(interpreter);
  }
}

// The program's instructions; the last one ends the program.
class Code {
 public:
  explicit Code(std::vector<Instruction>& instructions)
      : first_(instructions.data()), end_(first_ + instructions.size() - 1) {}

  const Instruction* first() const { return first_; }
  const Instruction* of(const ProgramNode* node) const {
    return node ? first_ + node->index : end_;
  }

 private:
  const Instruction* first_;
  const Instruction* end_;
};

// The sum of a variable and a constant, in the 32-bit wrap-around arithmetic of expressions.
std::int32_t variable_plus_constant(const vars::VariableStore& variables,
                                    const Instruction& instruction) {
  const auto sum = static_cast<std::uint32_t>(variables.get_numeric(instruction.source_variable)) +
                   static_cast<std::uint32_t>(instruction.constant);
  return static_cast<std::int32_t>(sum);
}

// Where a jump lands: its label, or, with a quiet poll left to count the label's own, the
// statement after the label, since a label does nothing.
const Instruction* land_on(const Instruction* label, std::int64_t& quiet_polls) {
  if (quiet_polls <= 0) return label;
  --quiet_polls;
  return label + 1;
}

// The instruction after a fast comparison: the target when it holds.
const Instruction* jump_if(bool holds, const Instruction* instruction, std::int64_t& quiet_polls) {
  return holds ? land_on(instruction->target, quiet_polls) : instruction + 1;
}

// A fast comparison's outcome.
bool compares(FastForm comparison, std::int16_t left, std::int16_t right) {
  switch (comparison) {
    case FastForm::jump_if_less:
      return left < right;
    case FastForm::jump_if_less_or_equal:
      return left <= right;
    case FastForm::jump_if_equal:
      return left == right;
    case FastForm::jump_if_not_equal:
      return left != right;
    case FastForm::jump_if_greater_or_equal:
      return left >= right;
    default:
      return left > right;
  }
}

std::int16_t left_side(const vars::VariableStore& variables, const Instruction* instruction) {
  return variables.get_numeric(instruction->source_variable);
}
std::int16_t right_side(const Instruction* instruction) {
  return static_cast<std::int16_t>(instruction->constant);
}

// True when this for re-enters the innermost loop (the body goes on).
bool reenters_loop(const Code& code, const LoopStack& loops, const Instruction* instruction) {
  const ProgramNode* top = loops.top();
  return top && code.of(top)->target_variable == instruction->target_variable;
}

// Steps a loop with constant bounds: its for again while it goes on (past it, with a quiet
// poll left to count its own: re-entered, it only goes on with the body), else past the next.
const Instruction* step_constant_loop(Interpreter& interpreter, const Instruction* loop,
                                      const Instruction* next, std::int64_t& quiet_polls) {
  const auto step = static_cast<std::int16_t>(loop->constant);
  const std::int16_t value = vars::low_16_bits(
      interpreter.variables.get_numeric(loop->target_variable) + static_cast<std::int32_t>(step));
  interpreter.variables.set_numeric(loop->target_variable, value);
  if (loop_goes_on(step, value, loop->limit)) return land_on(loop, quiet_polls);
  interpreter.loops.pop();
  return next + 1;
}

// A traced run: every statement through the trace and its own routine, after one poll each,
// as the fast loop counts them.
int run_traced_program(Interpreter& interpreter) {
  choose_fast_forms(interpreter, FormChoice::routines_only);
  platform::Host& host = interpreter.host;
  const ProgramNode* node = interpreter.program.first();
  while (node) {
    interpreter.current_node = node;
    if (host.poll_break_flag()) {
      host.clear_break_flag();
      return -1;
    }
    node = interpreter.trace->run_statement(interpreter, node);
  }
  return 0;
}

// The instructions run in the order of the list, so the usual next statement is the next
// element. Each form's code ends by jumping straight to the next statement's (GCC's and
// Clang's labels as values), so that every form has a branch of its own to predict. The quiet
// polls are counted down in a register; the fast forms reach nothing of the host, and before
// anything else runs the count left goes back to the host, whose clock counts each poll
// taken; the top of the gosub stack stays in a register the same way. The end of the program
// takes no poll: it gives back the one it counted, and a poll of the host is not made for it.
// Kept apart from the choice of a traced run, so that it compiles as if there were none.
[[gnu::noinline]] int run_untraced_program(Interpreter& interpreter, FormChoice choice) {
  choose_fast_forms(interpreter, choice);
  if (interpreter.program.size() == 0) return 0;
  platform::Host& host = interpreter.host;
  vars::VariableStore& variables = interpreter.variables;
  const Code code(interpreter.program.instructions());
  const Instruction* pc = code.first();
  std::int64_t quiet_polls = host.quiet_polls();
  ReturnStack::Room returns = interpreter.returns.room();

  // In the order of FastForm.
  static const void* const form_code[] = {&&routine,
                                          &&label,
                                          &&assign_sum,
                                          &&assign_constant,
                                          &&assign_sum_then_compare,
                                          &&jump_if_less,
                                          &&jump_if_less_or_equal,
                                          &&jump_if_equal,
                                          &&jump_if_not_equal,
                                          &&jump_if_greater_or_equal,
                                          &&jump_if_greater,
                                          &&jump,
                                          &&gosub_to,
                                          &&return_to,
                                          &&for_constant_bounds,
                                          &&next_step,
                                          &&end_of_program,
                                          &&routine,
                                          &&routine,
                                          &&routine,
                                          &&routine,
                                          &&routine,
                                          &&routine,
                                          &&routine};
  static_assert(std::size(form_code) == fast_form_count);

#define KEMU_NEXT_STATEMENT()                            \
  do {                                                   \
    if (--quiet_polls < 0) goto poll;                    \
    goto* form_code[static_cast<std::size_t>(pc->form)]; \
  } while (false)

  KEMU_NEXT_STATEMENT();
poll:
  if (pc->form == FastForm::end_of_program) goto end_of_program;
  host.give_back_quiet_polls(0);
  if (host.break_flag()) {
    host.clear_break_flag();
    interpreter.current_node = pc->node;
    interpreter.returns.set_top(returns.top);
    return -1;
  }
  quiet_polls = host.quiet_polls();
  goto* form_code[static_cast<std::size_t>(pc->form)];

label:
  ++pc;
  KEMU_NEXT_STATEMENT();
assign_sum:
  variables.set_numeric(pc->target_variable, variable_plus_constant(variables, *pc));
  ++pc;
  KEMU_NEXT_STATEMENT();
assign_constant:
  variables.set_numeric(pc->target_variable, pc->constant);
  ++pc;
  KEMU_NEXT_STATEMENT();
assign_sum_then_compare:
  variables.set_numeric(pc->target_variable, variable_plus_constant(variables, *pc));
  if (quiet_polls <= 0) {
    ++pc;
    KEMU_NEXT_STATEMENT();
  }
  --quiet_polls;
  pc = compares(pc->comparison, variables.get_numeric(pc->compared_variable), pc->limit)
           ? land_on(pc->target, quiet_polls)
           : pc + 2;
  KEMU_NEXT_STATEMENT();
jump_if_less:
  pc = jump_if(left_side(variables, pc) < right_side(pc), pc, quiet_polls);
  KEMU_NEXT_STATEMENT();
jump_if_less_or_equal:
  pc = jump_if(left_side(variables, pc) <= right_side(pc), pc, quiet_polls);
  KEMU_NEXT_STATEMENT();
jump_if_equal:
  pc = jump_if(left_side(variables, pc) == right_side(pc), pc, quiet_polls);
  KEMU_NEXT_STATEMENT();
jump_if_not_equal:
  pc = jump_if(left_side(variables, pc) != right_side(pc), pc, quiet_polls);
  KEMU_NEXT_STATEMENT();
jump_if_greater_or_equal:
  pc = jump_if(left_side(variables, pc) >= right_side(pc), pc, quiet_polls);
  KEMU_NEXT_STATEMENT();
jump_if_greater:
  pc = jump_if(left_side(variables, pc) > right_side(pc), pc, quiet_polls);
  KEMU_NEXT_STATEMENT();
jump:
  pc = land_on(pc->target, quiet_polls);
  KEMU_NEXT_STATEMENT();
gosub_to:
  if (returns.top == returns.end) goto routine;
  *returns.top++ = pc;
  pc = land_on(pc->target, quiet_polls);
  KEMU_NEXT_STATEMENT();
return_to:
  if (returns.top == returns.first) goto routine;
  pc = *--returns.top + 1;
  KEMU_NEXT_STATEMENT();
for_constant_bounds:
  if (!reenters_loop(code, interpreter.loops, pc)) goto routine;
  ++pc;
  KEMU_NEXT_STATEMENT();
next_step:
  if (interpreter.loops.top() != pc->target->node) goto routine;
  pc = step_constant_loop(interpreter, pc->target, pc, quiet_polls);
  KEMU_NEXT_STATEMENT();

// Anything else, and a fast form that found more to do (an error, a first entry into a
// loop), runs its statement's own routine.
routine:
  host.give_back_quiet_polls(quiet_polls);
  interpreter.returns.set_top(returns.top);
  pc = code.of(run_statement(interpreter, *pc));
  quiet_polls = host.quiet_polls();
  returns = interpreter.returns.room();
  KEMU_NEXT_STATEMENT();
#undef KEMU_NEXT_STATEMENT

end_of_program:
  host.give_back_quiet_polls(quiet_polls + 1);
  interpreter.returns.set_top(returns.top);
  return 0;
}

}  // namespace

int run_program(Interpreter& interpreter, FormChoice choice) {
  if (interpreter.trace) return run_traced_program(interpreter);
  return run_untraced_program(interpreter, choice);
}

}  // namespace kemu::core
