// The numeric expression evaluator: a one-pass recursive-descent parser over a small
// tokenizer, computing in signed 32 bits with wrap-around. Callers take the low 16 bits.
#pragma once

#include <cstdint>
#include <string_view>

namespace kemu::core {
struct Interpreter;
}

namespace kemu::vars {

// An expression text holds at most this many characters.
constexpr std::size_t max_expression_length = 79;

// The pseudo-random numbers of ran#: a linear congruential generator.
class RandomGenerator {
 public:
  void seed(std::uint16_t seed_value) { state_ = seed_value; }
  // The next number, 0..32767.
  std::int32_t next();

 private:
  std::uint32_t state_ = 0;
};

// Evaluates the text; trailing characters after a complete expression make the value 0.
// The only message is the syntax error of a missing ")"; a division by zero ends the
// process with status 1.
std::int32_t evaluate_expression(core::Interpreter& interpreter, std::string_view text);

// The low 16 bits of a value, as a signed number.
inline std::int16_t low_16_bits(std::int32_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

}  // namespace kemu::vars
