// Counted loops: for v=start to limit [step s] ... next [v].
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/loop_stack.h"
#include "core/program.h"
#include "vars/compiled_expression.h"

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
// for: starts a loop, or, re-entered from its next, goes on with the body.
const ProgramNode* run_for(Interpreter& interpreter);
// next: steps the innermost loop's variable and repeats the body or leaves the loop.
const ProgramNode* run_next(Interpreter& interpreter);

}  // namespace kemu::core
