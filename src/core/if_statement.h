// The if statement: if <comparison> then <label>.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/program.h"

namespace kemu::core {

struct Interpreter;

// A condition and a target hold at most this many characters once normalised.
constexpr std::size_t max_condition_length = 15;

struct IfArgs : ArgumentBlock {
  std::string condition;
  std::string target;
};

int compile_if(Interpreter& interpreter, std::uint16_t line_number,
               std::optional<std::string> text);
// Jumps to the target when the condition holds, else goes on with the next statement.
const ProgramNode* run_if(Interpreter& interpreter);

// Evaluates "left op right"; the last operator of several decides. Writes the IF message
// and gives false for a condition without an operator or with an overlong operand.
bool evaluate_condition(Interpreter& interpreter, std::string_view condition);
// -1 (true) or 0 for an operator code (the sum of its characters' codes).
int compare_values(std::int16_t left, int operator_code, std::int16_t right);

}  // namespace kemu::core
