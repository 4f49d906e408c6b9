// Counted loops: for v=start to limit [step s] ... next [v].
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/errors.h"
#include "core/interpreter.h"
#include "core/loop_stack.h"
#include "core/program.h"
#include "vars/compiled_expression.h"
#include "vars/expression.h"

namespace kemu::core {

struct Interpreter;

// Start, limit and step texts hold at most this many characters once normalised.
constexpr std::size_t max_loop_text_length = 15;

struct ForArgs : ArgumentBlock {
  std::int16_t variable = 0;
  std::string start;
  std::string limit;
  std::string step;
  vars::CompiledExpression compiled_start;
  vars::CompiledExpression compiled_limit;
  vars::CompiledExpression compiled_step;
};

struct NextArgs : ArgumentBlock {
  // -1 when next names no variable.
  std::int16_t variable = -1;
};

int compile_for(Interpreter& interpreter, std::uint16_t line_number,
                std::optional<std::string> text);
int compile_next(Interpreter& interpreter, std::uint16_t line_number,
                 std::optional<std::string> text);
// Reports the location and the code; gives null.
const ProgramNode* report_loop_error(Interpreter& interpreter, ErrorCode code);

inline std::int16_t loop_value(Interpreter& interpreter,
                               const vars::CompiledExpression& expression) {
  return vars::low_16_bits(expression.evaluate(interpreter));
}

inline bool loop_goes_on(std::int16_t step, std::int16_t value, std::int16_t limit) {
  if (step > 0) return value <= limit;
  if (step < 0) return value >= limit;
  return true;
}

// The loop statements are inline, so that the executor runs them without a call.
// for: starts a loop, or, re-entered from its next, goes on with the body.
inline const ProgramNode* run_for(Interpreter& interpreter) {
  const ProgramNode* node = interpreter.current_node;
  const auto& args = arguments_of<ForArgs>(*node);
  // Re-entered from its next: the loop is on top and the body goes on.
  const ProgramNode* top = interpreter.loops.top();
  if (top && arguments_of<ForArgs>(*top).variable == args.variable) return node->next;
  if (!interpreter.loops.push(node))
    return report_loop_error(interpreter, ErrorCode::stack_overflow);
  interpreter.variables.set_numeric(args.variable, loop_value(interpreter, args.compiled_start));
  return node->next;
}

// next: steps the innermost loop's variable and repeats the body or leaves the loop. The
// innermost loop stays on the stack while it goes on, and leaves it when it is finished or
// when this next names another variable.
inline const ProgramNode* run_next(Interpreter& interpreter) {
  const ProgramNode* node = interpreter.current_node;
  const ProgramNode* top = interpreter.loops.top();
  if (!top) return report_loop_error(interpreter, ErrorCode::next_without_for);
  const auto& loop = arguments_of<ForArgs>(*top);
  std::int16_t variable = arguments_of<NextArgs>(*node).variable;
  if (variable == -1) variable = loop.variable;
  if (variable != loop.variable) {
    interpreter.loops.pop();
    return report_loop_error(interpreter, ErrorCode::next_without_for);
  }
  const std::int16_t step = loop_value(interpreter, loop.compiled_step);
  const std::int16_t value = vars::low_16_bits(interpreter.variables.get_numeric(variable) +
                                               static_cast<std::int32_t>(step));
  interpreter.variables.set_numeric(variable, value);
  const std::int16_t limit = loop_value(interpreter, loop.compiled_limit);
  if (loop_goes_on(step, value, limit)) return top;
  interpreter.loops.pop();
  return node->next;
}

}  // namespace kemu::core
