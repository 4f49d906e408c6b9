// The if statement: if <comparison> then <label>.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/interpreter.h"
#include "core/jumps.h"
#include "core/label_index.h"
#include "core/program.h"
#include "vars/compiled_expression.h"

namespace kemu::core {

struct Interpreter;

// A condition and a target hold at most this many characters once normalised.
constexpr std::size_t max_condition_length = 15;

// A condition cut into its operands when the statement compiles. Every operand before an
// operator is evaluated in turn, and the last of them is the left side.
struct CompiledCondition {
  explicit CompiledCondition(std::string_view condition);

  bool evaluate(Interpreter& interpreter) const {
    if (!single_comparison) return evaluate_in_full(interpreter);
    const std::int16_t left = vars::low_16_bits(left_operand.evaluate(interpreter));
    return holds(left, vars::low_16_bits(right_operand.evaluate(interpreter)));
  }
  // Every operand in turn, then the message or the comparison.
  bool evaluate_in_full(Interpreter& interpreter) const;

  // One bit for each outcome of comparing left with right: less, equal, greater.
  bool holds(std::int16_t left, std::int16_t right) const {
    const int outcome = (left > right) - (left < right) + 1;
    return ((outcome_mask >> outcome) & 1) != 0;
  }

  // Writes the IF message; gives false.
  static bool report_malformed(Interpreter& interpreter);

  // The operands before the last operator but one, which run only for what they read.
  std::vector<vars::CompiledExpression> earlier_operands;
  // The left side (0 when no operator came).
  vars::CompiledExpression left_operand{"0"};
  vars::CompiledExpression right_operand;
  int operator_code = 0;
  // The outcomes for which the operator holds, as compare_values decides it.
  std::uint8_t outcome_mask = 0;
  // No operator, or an overlong operand: the message once the operands before it have run.
  bool malformed = false;
  // One operator and nothing malformed: left and right are all there is.
  bool single_comparison = false;
};

struct IfArgs : ArgumentBlock {
  IfArgs(std::string condition_text, std::string target_name)
      : condition(std::move(condition_text)),
        target{std::move(target_name)},
        compiled_condition(condition) {}

  std::string condition;
  LabelTarget target;
  CompiledCondition compiled_condition;
};

int compile_if(Interpreter& interpreter, std::uint16_t line_number,
               std::optional<std::string> text);
// Jumps to the target when the condition holds, else goes on with the next statement.
// Inline, so that the executor runs it without a call.
inline const ProgramNode* run_if(Interpreter& interpreter) {
  const ProgramNode* node = interpreter.current_node;
  const auto& args = arguments_of<IfArgs>(*node);
  if (!args.compiled_condition.evaluate(interpreter)) return node->next;
  return find_label(interpreter, args.target, node->line_number);
}
// The two halves of run_if, for the trace, which tells whether the jump was taken.
inline bool if_condition_holds(Interpreter& interpreter, const ProgramNode& node) {
  return arguments_of<IfArgs>(node).compiled_condition.evaluate(interpreter);
}
inline const ProgramNode* if_jump(Interpreter& interpreter, const ProgramNode& node) {
  return find_label(interpreter, arguments_of<IfArgs>(node).target, node.line_number);
}

// Evaluates "left op right"; the last operator of several decides. Writes the IF message
// and gives false for a condition without an operator or with an overlong operand.
bool evaluate_condition(Interpreter& interpreter, std::string_view condition);
// -1 (true) or 0 for an operator code (the sum of its characters' codes).
int compare_values(std::int16_t left, int operator_code, std::int16_t right);

}  // namespace kemu::core
