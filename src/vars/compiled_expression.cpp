// The expression compiler and the machine that runs its steps. The compiler walks the
// text with the evaluator's own grammar and tokenizer; since every choice of the grammar
// depends on the text alone, one walk fixes the whole sequence of reads and operations,
// and only the values are left for run time.
#include "vars/compiled_expression.h"

#include <array>
#include <bit>
#include <limits>
#include <stdexcept>

#include "core/interpreter.h"
#include "core/process_exit.h"
#include "core/text_routines.h"
#include "platform/host.h"
#include "vars/expression.h"
#include "vars/wrapping_arithmetic.h"

namespace kemu::vars {

namespace {

constexpr char token_end = 0;
constexpr char token_value = 'n';
constexpr char token_indexed = 'v';
constexpr int division_by_zero_status = 1;
// Every value waiting on the stack but the last belongs to an operator of the text.
constexpr std::size_t max_stack_depth = max_expression_length + 1;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_word_char(char c) {
  return core::is_letter(c) || c == '#';
}

std::int32_t divide_nonzero(std::int32_t dividend, std::int32_t divisor) {
  if (dividend == std::numeric_limits<std::int32_t>::min() && divisor == -1) return dividend;
  return dividend / divisor;
}

// A division by zero ends the process at once, as the evaluator does.
std::int32_t divide(core::Interpreter& interpreter, std::int32_t dividend, std::int32_t divisor) {
  if (divisor == 0) {
    interpreter.host.standard_error("\r\nDivision by 0\r\n");
    throw core::ProcessExit{division_by_zero_status};
  }
  return divide_nonzero(dividend, divisor);
}

// 2, 4, ... 2^30: the divisors a shift can stand for.
bool is_power_of_two(std::int32_t value) {
  return value > 1 && std::has_single_bit(static_cast<std::uint32_t>(value));
}

// x / 2^shift, truncated toward zero: negative dividends are rounded up before the shift.
std::int32_t divide_by_power_of_two(std::int32_t dividend, int shift) {
  const auto round_up =
      static_cast<std::int32_t>((static_cast<std::uint32_t>(dividend >> 31)) >> (32 - shift));
  return (dividend + round_up) >> shift;
}

std::int16_t letter_index(char letter) {
  return static_cast<std::int16_t>(letter - 'a');
}

bool is_binary(StepOp op) {
  return op == StepOp::add || op == StepOp::subtract || op == StepOp::multiply ||
         op == StepOp::divide;
}

StepOp with_constant(StepOp op) {
  return static_cast<StepOp>(static_cast<int>(StepOp::add_constant) + static_cast<int>(op) -
                             static_cast<int>(StepOp::add));
}
StepOp with_variable(StepOp op) {
  return static_cast<StepOp>(static_cast<int>(StepOp::add_variable) + static_cast<int>(op) -
                             static_cast<int>(StepOp::add));
}

std::int32_t apply_constant(StepOp op, std::int32_t left, std::int32_t right) {
  switch (op) {
    case StepOp::add:
      return add(left, right);
    case StepOp::subtract:
      return subtract(left, right);
    case StepOp::multiply:
      return multiply(left, right);
    default:
      return divide_nonzero(left, right);
  }
}

// Steps whose effect outlives the evaluation: reads of the host, messages, a possible exit.
bool has_effect(const ExpressionStep& step) {
  switch (step.op) {
    case StepOp::read_key:
    case StepOp::read_random:
    case StepOp::read_file_count:
    case StepOp::read_time:
    case StepOp::divide:
    case StepOp::divide_constant:
    case StepOp::divide_variable:
    case StepOp::report_missing_parenthesis:
      return true;
    default:
      return false;
  }
}

// The evaluator's parse, emitting steps instead of computing. The token value register of
// the evaluator is followed at compile time: a number or a letter index is known, a
// variable can be read again (nothing changes a variable during an evaluation), and only
// a system word's value needs the machine's register.
class ExpressionCompiler {
 public:
  explicit ExpressionCompiler(std::string_view text)
      : text_(text.substr(0, max_expression_length)) {}

  std::vector<ExpressionStep> compile(bool& trailing_text) {
    read_token();
    expression();
    trailing_text = kind_ != token_end;
    return std::move(steps_);
  }

 private:
  enum class Held : std::uint8_t { constant, variable, system };

  void read_token();
  void read_number();
  void read_word();
  void read_system_word(std::string_view word);
  void expression();
  void term();
  void factor();
  void parenthesis();
  void indexed_reference();
  void expect_closing_parenthesis();
  void push_held_value();
  void emit(StepOp op, std::int32_t operand = 0) { steps_.push_back({op, false, operand}); }
  void emit_binary(StepOp op);
  void emit_negate();

  std::string_view text_;
  std::size_t position_ = 0;
  char kind_ = token_end;
  Held held_ = Held::constant;
  std::int32_t held_value_ = 0;
  // The step that read the current token when it is a system word, else npos.
  std::size_t system_read_step_ = std::string_view::npos;
  std::vector<ExpressionStep> steps_;
};

void ExpressionCompiler::read_token() {
  system_read_step_ = std::string_view::npos;
  if (position_ >= text_.size()) {
    kind_ = token_end;
    return;
  }
  const char c = text_[position_];
  if (is_digit(c)) return read_number();
  if (core::is_letter(c)) return read_word();
  kind_ = c;
  ++position_;
}

void ExpressionCompiler::read_number() {
  std::uint32_t number = 0;
  while (position_ < text_.size() && is_digit(text_[position_])) {
    number = number * 10 + static_cast<std::uint32_t>(text_[position_++] - '0');
  }
  kind_ = token_value;
  held_ = Held::constant;
  held_value_ = wrap(number);
}

void ExpressionCompiler::read_word() {
  const std::size_t start = position_;
  while (position_ < text_.size() && is_word_char(text_[position_]))
    ++position_;
  if (position_ < text_.size() && text_[position_] == '(') ++position_;
  const std::string_view word = text_.substr(start, position_ - start);
  kind_ = token_value;
  if (word.size() == 1) {
    held_ = Held::variable;
    held_value_ = letter_index(word[0]);
  } else if (word[1] == '(') {
    kind_ = token_indexed;
    held_ = Held::constant;
    held_value_ = letter_index(word[0]);
  } else {
    read_system_word(word);
  }
}

// Any other word leaves the register as it is.
void ExpressionCompiler::read_system_word(std::string_view word) {
  StepOp op;
  if (word.starts_with("key")) {
    op = StepOp::read_key;
  } else if (word.starts_with("ran#")) {
    op = StepOp::read_random;
  } else if (word.starts_with("fcnt")) {
    op = StepOp::read_file_count;
  } else if (word.starts_with("time")) {
    op = StepOp::read_time;
  } else {
    return;
  }
  system_read_step_ = steps_.size();
  emit(op);
  held_ = Held::system;
}

void ExpressionCompiler::expression() {
  term();
  while (kind_ == '+' || kind_ == '-') {
    const StepOp op = kind_ == '+' ? StepOp::add : StepOp::subtract;
    read_token();
    term();
    emit_binary(op);
  }
}

void ExpressionCompiler::term() {
  factor();
  while (kind_ == '*' || kind_ == '/') {
    const StepOp op = kind_ == '*' ? StepOp::multiply : StepOp::divide;
    read_token();
    factor();
    emit_binary(op);
  }
}

void ExpressionCompiler::factor() {
  switch (kind_) {
    case '(':
      return parenthesis();
    case '-':
      read_token();
      factor();
      return emit_negate();
    case '+':
      read_token();
      return factor();
    case token_indexed:
      return indexed_reference();
    case token_value:
      push_held_value();
      return read_token();
    default:
      // A token that cannot start a factor is left unread; the factor is 0.
      return emit(StepOp::push_constant, 0);
  }
}

void ExpressionCompiler::parenthesis() {
  read_token();
  expression();
  expect_closing_parenthesis();
}

void ExpressionCompiler::indexed_reference() {
  const std::int32_t base = held_value_;
  read_token();
  expression();
  emit(StepOp::push_indexed, base);
  expect_closing_parenthesis();
}

void ExpressionCompiler::expect_closing_parenthesis() {
  if (kind_ != ')') emit(StepOp::report_missing_parenthesis);
  read_token();
}

void ExpressionCompiler::push_held_value() {
  switch (held_) {
    case Held::constant:
      return emit(StepOp::push_constant, held_value_);
    case Held::variable:
      return emit(StepOp::push_variable, held_value_);
    case Held::system:
      // The word was read by the step just before: that step pushes its value itself.
      if (system_read_step_ + 1 == steps_.size()) {
        steps_.back().push = true;
        return;
      }
      return emit(StepOp::push_system_value);
  }
}

// An operand pushed by the step just before joins the operation; two constants are folded
// (a division only by a divisor other than 0, which must still stop the run when it comes).
void ExpressionCompiler::emit_binary(StepOp op) {
  const ExpressionStep right = steps_.back();
  if (right.op == StepOp::push_constant) {
    steps_.pop_back();
    const ExpressionStep left = steps_.back();
    if (left.op == StepOp::push_constant && (op != StepOp::divide || right.operand != 0)) {
      steps_.back().operand = apply_constant(op, left.operand, right.operand);
      return;
    }
    if (op == StepOp::divide && is_power_of_two(right.operand))
      return emit(StepOp::divide_by_power_of_two,
                  std::countr_zero(static_cast<std::uint32_t>(right.operand)));
    return emit(with_constant(op), right.operand);
  }
  if (right.op == StepOp::push_variable) {
    steps_.pop_back();
    return emit(with_variable(op), right.operand);
  }
  emit(op);
}

void ExpressionCompiler::emit_negate() {
  if (steps_.back().op == StepOp::push_constant) {
    steps_.back().operand = negate(steps_.back().operand);
    return;
  }
  emit(StepOp::negate);
}

// Checks that the steps never hold more values than the machine's stack.
std::size_t deepest_stack(const std::vector<ExpressionStep>& steps) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  for (const ExpressionStep& step : steps) {
    switch (step.op) {
      case StepOp::push_constant:
      case StepOp::push_variable:
      case StepOp::push_system_value:
        ++depth;
        break;
      case StepOp::read_key:
      case StepOp::read_random:
      case StepOp::read_file_count:
      case StepOp::read_time:
        depth += step.push ? 1 : 0;
        break;
      default:
        if (is_binary(step.op)) --depth;
        break;
    }
    deepest = std::max(deepest, depth);
  }
  return deepest;
}

}  // namespace

CompiledExpression::CompiledExpression(std::string_view text) {
  steps_ = ExpressionCompiler(text).compile(trailing_text_);
  if (deepest_stack(steps_) > max_stack_depth) throw std::logic_error("expression stack");
  choose_form();
}

void CompiledExpression::choose_form() {
  bool any_effect = false;
  for (const ExpressionStep& step : steps_)
    any_effect = any_effect || has_effect(step);
  if (trailing_text_) {
    if (!any_effect) form_ = Form::constant;
    return;
  }
  const ExpressionStep& first = steps_[0];
  if (steps_.size() == 1 && first.op == StepOp::push_constant) {
    form_ = Form::constant;
    constant_ = first.operand;
    return;
  }
  if (first.op != StepOp::push_variable || steps_.size() > 2) return;
  if (steps_.size() == 2) {
    // "v-c" is "v+(-c)" in 32-bit wrap-around arithmetic.
    const ExpressionStep& second = steps_[1];
    if (second.op == StepOp::add_constant) {
      constant_ = second.operand;
    } else if (second.op == StepOp::subtract_constant) {
      constant_ = negate(second.operand);
    } else {
      return;
    }
  }
  form_ = Form::variable_plus_constant;
  variable_ = static_cast<std::int16_t>(first.operand);
}

namespace {

// The reads of the host and the message, apart from the arithmetic so that the common
// steps stay small; gives the value a read step produced.
[[gnu::noinline]] std::int32_t run_effect_step(core::Interpreter& interpreter,
                                               const ExpressionStep& step) {
  switch (step.op) {
    case StepOp::read_key:
      return interpreter.host.console_read_byte().value_or(0);
    case StepOp::read_random:
      return interpreter.random.next();
    case StepOp::read_file_count:
      return interpreter.file_count();
    case StepOp::read_time:
      return static_cast<std::int32_t>(interpreter.host.calendar_time());
    default:
      interpreter.errors.report_syntax_error(interpreter.current_line());
      return 0;
  }
}

[[gnu::noinline, noreturn]] void stop_on_division_by_zero(core::Interpreter& interpreter) {
  divide(interpreter, 0, 0);
  throw std::logic_error("division by zero went on");
}

}  // namespace

// The value on top of the stack stays in `top`; a push moves the one before it down into
// the array, so the stack's bottom slot holds no value of the expression.
std::int32_t CompiledExpression::run_steps(core::Interpreter& interpreter) const {
  std::array<std::int32_t, max_stack_depth> stack;
  std::int32_t* below = stack.data();
  std::int32_t top = 0;
  std::int32_t system_value = 0;
  // Nothing an evaluation does changes the variables.
  const VariableStore::NumericView variables = interpreter.variables.numeric_view();
  auto variable = [&](std::int32_t index) -> std::int32_t {
    return variables.get(static_cast<std::int16_t>(index));
  };
  auto push = [&](std::int32_t value) {
    *below++ = top;
    top = value;
  };
  auto pop = [&]() { return *--below; };
  auto quotient = [&](std::int32_t dividend, std::int32_t divisor) {
    if (divisor == 0) stop_on_division_by_zero(interpreter);
    return divide_nonzero(dividend, divisor);
  };
  for (const ExpressionStep& step : steps_) {
    switch (step.op) {
      case StepOp::push_constant:
        push(step.operand);
        break;
      case StepOp::push_variable:
        push(variable(step.operand));
        break;
      case StepOp::push_indexed:
        top = variable(low_16_bits(add(step.operand, top)));
        break;
      case StepOp::push_system_value:
        push(system_value);
        break;
      case StepOp::read_key:
      case StepOp::read_random:
      case StepOp::read_file_count:
      case StepOp::read_time:
        system_value = run_effect_step(interpreter, step);
        if (step.push) push(system_value);
        break;
      case StepOp::report_missing_parenthesis:
        run_effect_step(interpreter, step);
        break;
      case StepOp::negate:
        top = negate(top);
        break;
      case StepOp::add:
        top = add(pop(), top);
        break;
      case StepOp::subtract:
        top = subtract(pop(), top);
        break;
      case StepOp::multiply:
        top = multiply(pop(), top);
        break;
      case StepOp::divide: {
        const std::int32_t dividend = pop();
        top = quotient(dividend, top);
        break;
      }
      case StepOp::add_constant:
        top = add(top, step.operand);
        break;
      case StepOp::subtract_constant:
        top = subtract(top, step.operand);
        break;
      case StepOp::multiply_constant:
        top = multiply(top, step.operand);
        break;
      case StepOp::divide_constant:
        top = quotient(top, step.operand);
        break;
      case StepOp::divide_by_power_of_two:
        top = divide_by_power_of_two(top, step.operand);
        break;
      case StepOp::add_variable:
        top = add(top, variable(step.operand));
        break;
      case StepOp::subtract_variable:
        top = subtract(top, variable(step.operand));
        break;
      case StepOp::multiply_variable:
        top = multiply(top, variable(step.operand));
        break;
      case StepOp::divide_variable:
        top = quotient(top, variable(step.operand));
        break;
      default:
        // The compiler makes no other step; saying so spares a range test at every step.
        __builtin_unreachable();
    }
  }
  if (trailing_text_) return 0;
  // The first value pushed: the top itself, or the value above the bottom slot.
  return below - stack.data() > 1 ? stack[1] : top;
}

}  // namespace kemu::vars
