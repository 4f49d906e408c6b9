// The numeric expression evaluator. It neither skips blanks nor folds case: a blank is a
// one-character token and a capital is a word of its own, as the stored texts rely on.
#include "vars/expression.h"

#include <limits>

#include "core/fault_reasons.h"
#include "core/interpreter.h"
#include "core/process_exit.h"
#include "core/text_routines.h"
#include "platform/host.h"
#include "vars/wrapping_arithmetic.h"

namespace kemu::vars {

namespace {

constexpr char token_end = 0;
constexpr char token_value = 'n';
constexpr char token_indexed = 'v';
constexpr int division_by_zero_status = 1;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_word_char(char c) {
  return core::is_letter(c) || c == '#';
}

class Evaluation {
 public:
  Evaluation(core::Interpreter& interpreter, std::string_view text)
      : interpreter_(interpreter), text_(text.substr(0, max_expression_length)) {}

  std::int32_t run() {
    read_token();
    const std::int32_t value = expression();
    return kind_ == token_end ? value : 0;
  }

 private:
  void read_token();
  void read_number();
  void read_word();
  std::int32_t system_word(std::string_view word);
  std::int32_t expression();
  std::int32_t term();
  std::int32_t factor();
  std::int32_t parenthesis();
  std::int32_t indexed_reference();
  void expect_closing_parenthesis();
  std::int32_t divide(std::int32_t dividend, std::int32_t divisor);
  std::int16_t letter_index(char letter) const { return static_cast<std::int16_t>(letter - 'a'); }

  core::Interpreter& interpreter_;
  std::string_view text_;
  std::size_t position_ = 0;
  char kind_ = token_end;
  std::int32_t value_ = 0;
};

void Evaluation::read_token() {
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

void Evaluation::read_number() {
  std::uint32_t number = 0;
  while (position_ < text_.size() && is_digit(text_[position_])) {
    number = number * 10 + static_cast<std::uint32_t>(text_[position_++] - '0');
  }
  kind_ = token_value;
  value_ = wrap(number);
}

// A run of letters and "#", with a "(" right after it taken into the word.
void Evaluation::read_word() {
  const std::size_t start = position_;
  while (position_ < text_.size() && is_word_char(text_[position_]))
    ++position_;
  if (position_ < text_.size() && text_[position_] == '(') ++position_;
  const std::string_view word = text_.substr(start, position_ - start);
  kind_ = token_value;
  if (word.size() == 1) {
    value_ = interpreter_.variables.get_numeric(letter_index(word[0]));
  } else if (word[1] == '(') {
    kind_ = token_indexed;
    value_ = letter_index(word[0]);
  } else {
    value_ = system_word(word);
  }
}

// key, ran#, fcnt and time, matched by prefix; any other word keeps the value of the
// most recent value-carrying token.
std::int32_t Evaluation::system_word(std::string_view word) {
  platform::Host& host = interpreter_.host;
  if (word.starts_with("key")) return host.console_read_byte().value_or(0);
  if (word.starts_with("ran#")) return interpreter_.random.next();
  if (word.starts_with("fcnt")) return interpreter_.file_count();
  if (word.starts_with("time")) return static_cast<std::int32_t>(host.calendar_time());
  return value_;
}

std::int32_t Evaluation::expression() {
  std::int32_t value = term();
  while (kind_ == '+' || kind_ == '-') {
    const char operation = kind_;
    read_token();
    const std::int32_t right = term();
    value = operation == '+' ? add(value, right) : subtract(value, right);
  }
  return value;
}

std::int32_t Evaluation::term() {
  std::int32_t value = factor();
  while (kind_ == '*' || kind_ == '/') {
    const char operation = kind_;
    read_token();
    const std::int32_t right = factor();
    value = operation == '*' ? multiply(value, right) : divide(value, right);
  }
  return value;
}

// A token that cannot start a factor is left unread, and the factor is 0.
std::int32_t Evaluation::factor() {
  switch (kind_) {
    case '(':
      return parenthesis();
    case '-':
      read_token();
      return negate(factor());
    case '+':
      read_token();
      return factor();
    case token_indexed:
      return indexed_reference();
    case token_value: {
      const std::int32_t value = value_;
      read_token();
      return value;
    }
    default:
      return 0;
  }
}

std::int32_t Evaluation::parenthesis() {
  read_token();
  const std::int32_t value = expression();
  expect_closing_parenthesis();
  return value;
}

// letter(subscript): the numeric variable at the letter's index plus the subscript.
std::int32_t Evaluation::indexed_reference() {
  const std::int32_t base = value_;
  read_token();
  const std::int32_t subscript = expression();
  const std::int32_t value = interpreter_.variables.get_numeric(low_16_bits(add(base, subscript)));
  expect_closing_parenthesis();
  return value;
}

// A missing ")" is reported for the running line; the token is passed over either way.
void Evaluation::expect_closing_parenthesis() {
  if (kind_ != ')') {
    interpreter_.errors.report_syntax_error(interpreter_.current_line());
    interpreter_.note_fault(core::reason::missing_parenthesis);
  }
  read_token();
}

std::int32_t Evaluation::divide(std::int32_t dividend, std::int32_t divisor) {
  if (divisor == 0) {
    interpreter_.host.standard_error("\r\nDivision by 0\r\n");
    throw core::ProcessExit{division_by_zero_status};
  }
  if (dividend == std::numeric_limits<std::int32_t>::min() && divisor == -1) return dividend;
  return dividend / divisor;
}

}  // namespace

std::int32_t RandomGenerator::next() {
  state_ = state_ * 1103515245u + 12345u;
  return static_cast<std::int32_t>((state_ >> 16) & 0x7FFF);
}

std::int32_t evaluate_expression(core::Interpreter& interpreter, std::string_view text) {
  return Evaluation(interpreter, text).run();
}

}  // namespace kemu::vars
