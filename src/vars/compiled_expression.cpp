// The expression compiler and the machine that runs its steps. The compiler walks the
// text with the evaluator's own grammar and tokenizer; since every choice of the grammar
// depends on the text alone, one walk fixes the whole sequence of reads and operations,
// and only the values are left for run time.
#include "vars/compiled_expression.h"

#include <array>
#include <bit>
#include <limits>
#include <stdexcept>

#include "core/fault_reasons.h"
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
  link_steps();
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

// What every step may need besides its operands.
struct StepMachine {
  core::Interpreter& interpreter;
  // Nothing an evaluation does changes the variables.
  VariableStore::NumericView variables;
  // The stack's bottom slot, which holds no value of the expression.
  const std::int32_t* stack;
  // The value of the most recent system word.
  std::int32_t system_value = 0;

  std::int32_t variable(std::int32_t index) const {
    return variables.get(static_cast<std::int16_t>(index));
  }
};

// The steps' functions. They reach the host only to read a key, the clock or the file count,
// never to wait, and have a namespace of their own so that a build can name them together.
namespace {
namespace steps {

using Arithmetic = std::int32_t (*)(std::int32_t, std::int32_t);

std::int32_t go_on(const ExpressionStep* step, std::int32_t top, std::int32_t* below,
                   StepMachine& machine) {
  const ExpressionStep* next = step + 1;
  return next->run(next, top, below, machine);
}

std::int32_t push_then_go_on(const ExpressionStep* step, std::int32_t top, std::int32_t* below,
                             StepMachine& machine, std::int32_t value) {
  *below = top;
  return go_on(step, value, below + 1, machine);
}

[[gnu::noinline, noreturn]] void stop_on_division_by_zero(core::Interpreter& interpreter) {
  divide(interpreter, 0, 0);
  throw std::logic_error("division by zero went on");
}

std::int32_t quotient(StepMachine& machine, std::int32_t dividend, std::int32_t divisor) {
  if (divisor == 0) stop_on_division_by_zero(machine.interpreter);
  return divide_nonzero(dividend, divisor);
}

std::int32_t push_constant(const ExpressionStep* step, std::int32_t top, std::int32_t* below,
                           StepMachine& machine) {
  return push_then_go_on(step, top, below, machine, step->operand);
}

std::int32_t push_variable(const ExpressionStep* step, std::int32_t top, std::int32_t* below,
                           StepMachine& machine) {
  return push_then_go_on(step, top, below, machine, machine.variable(step->operand));
}

// The subscript on top becomes the variable at operand + subscript (16-bit index).
std::int32_t push_indexed(const ExpressionStep* step, std::int32_t top, std::int32_t* below,
                          StepMachine& machine) {
  return go_on(step, machine.variable(low_16_bits(add(step->operand, top))), below, machine);
}

std::int32_t push_system_value(const ExpressionStep* step, std::int32_t top, std::int32_t* below,
                               StepMachine& machine) {
  return push_then_go_on(step, top, below, machine, machine.system_value);
}

std::int32_t read_system_word_source(const ExpressionStep& step, core::Interpreter& interpreter) {
  switch (step.op) {
    case StepOp::read_key:
      return interpreter.host.console_read_byte().value_or(0);
    case StepOp::read_random:
      return interpreter.random.next();
    case StepOp::read_file_count:
      return interpreter.file_count();
    default:
      return static_cast<std::int32_t>(interpreter.host.calendar_time());
  }
}

// A system word reads its source and remembers the value; it is pushed when the step says so.
std::int32_t read_system_word(const ExpressionStep* step, std::int32_t top, std::int32_t* below,
                              StepMachine& machine) {
  machine.system_value = read_system_word_source(*step, machine.interpreter);
  if (step->push) return push_then_go_on(step, top, below, machine, machine.system_value);
  return go_on(step, top, below, machine);
}

std::int32_t report_missing_parenthesis(const ExpressionStep* step, std::int32_t top,
                                        std::int32_t* below, StepMachine& machine) {
  machine.interpreter.errors.report_syntax_error(machine.interpreter.current_line());
  machine.interpreter.note_fault(core::reason::missing_parenthesis);
  return go_on(step, top, below, machine);
}

std::int32_t negate_top(const ExpressionStep* step, std::int32_t top, std::int32_t* below,
                        StepMachine& machine) {
  return go_on(step, negate(top), below, machine);
}

// The value under the top, combined with the top.
template <Arithmetic op>
std::int32_t with_stack(const ExpressionStep* step, std::int32_t top, std::int32_t* below,
                        StepMachine& machine) {
  --below;
  return go_on(step, op(*below, top), below, machine);
}

template <Arithmetic op>
std::int32_t with_constant(const ExpressionStep* step, std::int32_t top, std::int32_t* below,
                           StepMachine& machine) {
  return go_on(step, op(top, step->operand), below, machine);
}

template <Arithmetic op>
std::int32_t with_variable(const ExpressionStep* step, std::int32_t top, std::int32_t* below,
                           StepMachine& machine) {
  return go_on(step, op(top, machine.variable(step->operand)), below, machine);
}

std::int32_t divide_stack(const ExpressionStep* step, std::int32_t top, std::int32_t* below,
                          StepMachine& machine) {
  --below;
  return go_on(step, quotient(machine, *below, top), below, machine);
}

std::int32_t divide_by_constant(const ExpressionStep* step, std::int32_t top, std::int32_t* below,
                                StepMachine& machine) {
  return go_on(step, quotient(machine, top, step->operand), below, machine);
}

std::int32_t divide_by_variable(const ExpressionStep* step, std::int32_t top, std::int32_t* below,
                                StepMachine& machine) {
  return go_on(step, quotient(machine, top, machine.variable(step->operand)), below, machine);
}

std::int32_t shift_divide(const ExpressionStep* step, std::int32_t top, std::int32_t* below,
                          StepMachine& machine) {
  return go_on(step, divide_by_power_of_two(top, step->operand), below, machine);
}

// The first value pushed: the top itself, or the value above the bottom slot.
std::int32_t finish(const ExpressionStep*, std::int32_t top, std::int32_t* below,
                    StepMachine& machine) {
  return below - machine.stack > 1 ? machine.stack[1] : top;
}

StepFunction function_of(StepOp op) {
  switch (op) {
    case StepOp::push_constant:
      return push_constant;
    case StepOp::push_variable:
      return push_variable;
    case StepOp::push_indexed:
      return push_indexed;
    case StepOp::push_system_value:
      return push_system_value;
    case StepOp::read_key:
    case StepOp::read_random:
    case StepOp::read_file_count:
    case StepOp::read_time:
      return read_system_word;
    case StepOp::negate:
      return negate_top;
    case StepOp::add:
      return with_stack<add>;
    case StepOp::subtract:
      return with_stack<subtract>;
    case StepOp::multiply:
      return with_stack<multiply>;
    case StepOp::divide:
      return divide_stack;
    case StepOp::add_constant:
      return with_constant<add>;
    case StepOp::subtract_constant:
      return with_constant<subtract>;
    case StepOp::multiply_constant:
      return with_constant<multiply>;
    case StepOp::divide_constant:
      return divide_by_constant;
    case StepOp::add_variable:
      return with_variable<add>;
    case StepOp::subtract_variable:
      return with_variable<subtract>;
    case StepOp::multiply_variable:
      return with_variable<multiply>;
    case StepOp::divide_variable:
      return divide_by_variable;
    case StepOp::divide_by_power_of_two:
      return shift_divide;
    case StepOp::report_missing_parenthesis:
      return report_missing_parenthesis;
    case StepOp::finish:
      return finish;
  }
  throw std::logic_error("expression step");
}

}  // namespace steps
}  // namespace

void CompiledExpression::link_steps() {
  steps_.push_back({StepOp::finish, false, 0});
  for (ExpressionStep& step : steps_)
    step.run = steps::function_of(step.op);
}

std::int32_t CompiledExpression::run_steps(core::Interpreter& interpreter) const {
  std::array<std::int32_t, max_stack_depth> stack;
  StepMachine machine{interpreter, interpreter.variables.numeric_view(), stack.data()};
  const std::int32_t value = steps_[0].run(steps_.data(), 0, stack.data(), machine);
  return trailing_text_ ? 0 : value;
}

}  // namespace kemu::vars
