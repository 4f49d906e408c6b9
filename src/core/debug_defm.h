// debug, which shows one variable on the console, and defm, which sizes the extra variables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/program.h"
#include "vars/compiled_expression.h"
#include "vars/expression.h"

namespace kemu::core {

struct Interpreter;

struct DebugArgs : ArgumentBlock {
  char letter = 'a';
  bool string_variable = false;
};

struct DefmArgs : ArgumentBlock {
  std::string text;
  vars::CompiledExpression count;
};

int compile_debug(Interpreter& interpreter, std::uint16_t line_number,
                  std::optional<std::string> text);
int compile_defm(Interpreter& interpreter, std::uint16_t line_number,
                 std::optional<std::string> text);
// debug: writes "a=5" or "a$=text" and a line end to the console.
const ProgramNode* run_debug(Interpreter& interpreter);
// defm: resizes the extra variables to the value of its expression.
const ProgramNode* run_defm(Interpreter& interpreter);

}  // namespace kemu::core
