// The if statement. The comparison is cut from the target and its operands compiled when
// the statement compiles; evaluate_condition is the same walk over the text.
#include "core/if_statement.h"

#include <algorithm>

#include "core/fault_reasons.h"
#include "core/interpreter.h"
#include "core/jumps.h"
#include "core/text_routines.h"
#include "vars/expression.h"

namespace kemu::core {

namespace {

// Compiles the if statement and decides its comparisons. compile_if splits the text at "then" and
// builds an IfArgs, whose CompiledCondition cuts the condition into operands and reduces the
// operator to a three-bit mask that run_if tests. evaluate_condition does the same work straight
// from the text, so a change to how one walk treats operands, operators or malformed input has to
// be made in the other. compare_values alone gives the operator codes their meaning, since the
// mask is derived from it.
constexpr int code_equal = '=';
constexpr int code_less = '<';
constexpr int code_greater = '>';
// A two-character operator is the sum of its characters, so their order does not matter: "<=" and
// "=<" both give 60 + 61 = 121.
constexpr int code_less_or_equal = '<' + '=';
constexpr int code_greater_or_equal = '>' + '=';
// "<>", "><" and also "==", whose codes add up the same.
constexpr int code_not_equal = '<' + '>';

bool is_operator_char(char c) {
  return c == '<' || c == '>' || c == '=';
}

// The target after "then", with leading comment marks skipped and cut at the next one.
std::string target_after_then(std::string_view rest) {
  // ";loop'again" gives "loop"; a text of nothing but marks gives an empty target.
  const std::size_t start = rest.find_first_not_of(";'");
  if (start == std::string_view::npos) return {};
  const std::size_t end = rest.find_first_of(";'", start);
  return std::string(rest.substr(start, end == std::string_view::npos ? end : end - start));
}

// The outcomes less, equal and greater (bits 0, 1 and 2) for which compare_values holds.
std::uint8_t outcome_mask_of(int operator_code) {
  std::uint8_t mask = 0;
  const std::int16_t left = 0;
  for (int right = 1; right >= -1; --right) {
    // Right values 1, 0 and -1 against 0 produce less, equal and greater, setting bits 0, 1 and 2.
    // "<=" holds for the first two, so its mask is 3. CompiledCondition::holds relies on this same
    // numbering.
    if (compare_values(left, operator_code, static_cast<std::int16_t>(right)) != 0)
      mask |= static_cast<std::uint8_t>(1 << (1 - right));
  }
  return mask;
}

std::int16_t operand_value(Interpreter& interpreter, const std::string& operand) {
  return vars::low_16_bits(vars::evaluate_expression(interpreter, operand));
}

}  // namespace

int compile_if(Interpreter& interpreter, std::uint16_t line_number,
               std::optional<std::string> text) {
  if (!text) return interpreter.errors.report_syntax_error(line_number);
  normalize_argument_text(*text);
  const std::size_t then = text->find("then");
  if (then == std::string::npos)
    return interpreter.errors.report_syntax_error(line_number, reason::missing("then LABEL"));
  std::string condition = text->substr(0, then);
  std::string target = target_after_then(std::string_view(*text).substr(then + 4));
  // Longer texts do not fit the statement's fields: refused rather than cut.
  if (condition.size() > max_condition_length || target.size() > max_condition_length) {
    const std::size_t length = std::max(condition.size(), target.size());
    return interpreter.errors.report_syntax_error(line_number,
                                                  reason::too_long(length, max_condition_length));
  }
  interpreter.program.set_tail_arguments(
      std::make_unique<IfArgs>(std::move(condition), std::move(target)));
  return 0;
}

// The walk of evaluate_condition, done once: each operator closes an operand.
CompiledCondition::CompiledCondition(std::string_view condition) {
  std::string operand;
  for (std::size_t i = 0; i < condition.size(); ++i) {
    const char c = condition[i];
    if (!is_operator_char(c)) {
      // Tested before the character is added, so 15 characters pass and a 16th ends the walk. The
      // early return leaves single_comparison false, which sends evaluate through evaluate_in_full
      // to the message.
      if (operand.size() == max_condition_length) {
        malformed = true;
        return;
      }
      operand += c;
      continue;
    }
    // In "a<b<c" the second operator moves a to earlier_operands and makes b the left side, so the
    // outcome is that of b<c. The test keeps the initial "0" out of the list when the first
    // operator comes.
    if (operator_code != 0) earlier_operands.push_back(std::move(left_operand));
    left_operand = vars::CompiledExpression(operand);
    operand.clear();
    operator_code = c;
    // An operator takes at most two characters. In "a<=>b" the ">" therefore starts a second
    // operator, with an empty operand before it.
    if (i + 1 < condition.size() && is_operator_char(condition[i + 1]))
      operator_code += condition[++i];
  }
  malformed = operator_code == 0;
  right_operand = vars::CompiledExpression(operand);
  outcome_mask = outcome_mask_of(operator_code);
  single_comparison = !malformed && earlier_operands.empty();
}

bool CompiledCondition::evaluate_in_full(Interpreter& interpreter) const {
  for (const vars::CompiledExpression& operand : earlier_operands)
    operand.evaluate(interpreter);
  const std::int16_t left = vars::low_16_bits(left_operand.evaluate(interpreter));
  // Comes after the left side and before the right one, to match evaluate_condition, which has
  // already evaluated each operand closed by an operator when it finds the fault.
  if (malformed) return report_malformed(interpreter);
  return holds(left, vars::low_16_bits(right_operand.evaluate(interpreter)));
}

bool CompiledCondition::report_malformed(Interpreter& interpreter) {
  interpreter.errors.report_code(ErrorCode::bad_if_condition);
  interpreter.note_fault(reason::malformed_condition(max_condition_length));
  return false;
}

bool evaluate_condition(Interpreter& interpreter, std::string_view condition) {
  std::string operand;
  std::int16_t left = 0;
  int operator_code = 0;
  for (std::size_t i = 0; i < condition.size(); ++i) {
    const char c = condition[i];
    if (!is_operator_char(c)) {
      if (operand.size() == max_condition_length) {
        interpreter.errors.report_code(ErrorCode::bad_if_condition);
        interpreter.note_fault(reason::malformed_condition(max_condition_length));
        return false;
      }
      operand += c;
      continue;
    }
    left = operand_value(interpreter, operand);
    operand.clear();
    operator_code = c;
    if (i + 1 < condition.size() && is_operator_char(condition[i + 1]))
      operator_code += condition[++i];
  }
  // Without an operator the lone operand is not evaluated; only the message is written.
  if (operator_code == 0) {
    interpreter.errors.report_code(ErrorCode::bad_if_condition);
    interpreter.note_fault(reason::malformed_condition(max_condition_length));
    return false;
  }
  return compare_values(left, operator_code, operand_value(interpreter, operand)) != 0;
}

int compare_values(std::int16_t left, int operator_code, std::int16_t right) {
  bool holds = false;
  switch (operator_code) {
    case code_equal:
      holds = left == right;
      break;
    case code_less:
      holds = left < right;
      break;
    case code_greater:
      holds = left > right;
      break;
    case code_less_or_equal:
      holds = left <= right;
      break;
    case code_greater_or_equal:
      holds = left >= right;
      break;
    case code_not_equal:
      holds = left != right;
      break;
    // Pairs such as "<<" (120) match no case and so never hold. Code 0 also lands here, from
    // outcome_mask_of for a condition without an operator, and gives the mask 0.
    default:
      holds = false;
      break;
  }
  return holds ? -1 : 0;
}

}  // namespace kemu::core
