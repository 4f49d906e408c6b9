// Expression texts read once, when their statement compiles, into the steps their
// evaluation takes. Running the steps gives what evaluate_expression gives on the text:
// the same value, the same syntax messages and the same reads of key, ran#, fcnt and time,
// in the same order and at the same moments relative to a division by zero.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/interpreter.h"

namespace kemu::vars {

// What one step does; the operand is a value, a variable index or a letter's base index.
enum class StepOp : std::uint8_t {
  push_constant,
  push_variable,
  // Pops a subscript and pushes the variable at operand + subscript (16-bit index).
  push_indexed,
  // The value of the most recent system word, which a later unknown word repeats.
  push_system_value,
  // System words read their source here and remember the value; push adds it to the stack.
  read_key,
  read_random,
  read_file_count,
  read_time,
  negate,
  add,
  subtract,
  multiply,
  divide,
  // The right operand is the step's operand itself: a constant or a variable.
  add_constant,
  subtract_constant,
  multiply_constant,
  divide_constant,
  add_variable,
  subtract_variable,
  multiply_variable,
  divide_variable,
  // Division by the constant 2 to the operand's power, truncated toward zero as "/" is.
  divide_by_power_of_two,
  // A missing ")": the syntax error of the running line.
  report_missing_parenthesis,
  // The end of the list: gives the expression's value.
  finish,
};

struct ExpressionStep;
struct StepMachine;

// Runs a step and, through the next step's function, the rest of the list, and gives the
// expression's value. The top of the stack travels in `top`; `below` is the next free
// slot under it. Each step's last act is a call in tail position, which the compiler
// makes a jump, so a list runs as one stretch of code.
using StepFunction = std::int32_t (*)(const ExpressionStep* step, std::int32_t top,
                                      std::int32_t* below, StepMachine& machine);

struct ExpressionStep {
  StepOp op;
  bool push;  // for the read_ steps: whether the value goes on the stack
  std::int32_t operand;
  StepFunction run = nullptr;  // the op's function, set once the list is complete
};

class CompiledExpression {
 public:
  // The empty text.
  CompiledExpression() : CompiledExpression(std::string_view()) {}
  explicit CompiledExpression(std::string_view text);

  std::int32_t evaluate(core::Interpreter& interpreter) const {
    if (form_ == Form::constant) return constant_;
    if (form_ == Form::steps) return run_steps(interpreter);
    return wrapping_sum(interpreter.variables.get_numeric(variable_), constant_);
  }

  // The shapes a statement may run without evaluating: a constant, or a variable plus a
  // constant in 32-bit wrap-around arithmetic.
  bool is_constant() const { return form_ == Form::constant; }
  bool is_variable_plus_constant() const { return form_ == Form::variable_plus_constant; }
  std::int16_t variable() const { return variable_; }
  std::int32_t constant() const { return constant_; }

  // The steps without the closing one, for tests.
  std::span<const ExpressionStep> steps() const {
    return std::span(steps_).first(steps_.size() - 1);
  }
  // True when characters trail the expression, which makes its value 0.
  bool has_trailing_text() const { return trailing_text_; }

 private:
  // The shapes most statements use, a constant, a variable, or a variable plus or minus a
  // constant, are run without the step machine.
  enum class Form : std::uint8_t { constant, variable_plus_constant, steps };

  static std::int32_t wrapping_sum(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
  }

  void choose_form();
  // Closes the list with its finishing step and gives every step its op's function.
  void link_steps();
  std::int32_t run_steps(core::Interpreter& interpreter) const;

  std::vector<ExpressionStep> steps_;
  bool trailing_text_ = false;
  Form form_ = Form::steps;
  std::int16_t variable_ = 0;
  std::int32_t constant_ = 0;
};

}  // namespace kemu::vars
