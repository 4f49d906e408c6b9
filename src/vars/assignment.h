// Assignments to numeric and string variables, plain or indexed, and to the special
// targets file$, path$ and gmem$.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/interpreter.h"
#include "core/program.h"
#include "vars/compiled_expression.h"

namespace kemu::vars {

enum class TargetKind : std::uint8_t {
  plain_numeric = 0,
  plain_string = 1,
  indexed_numeric = 2,
  indexed_string = 3,
};

struct AssignmentArgs : core::ArgumentBlock {
  TargetKind target_kind = TargetKind::plain_numeric;
  // The target letter's variable number (a is 0), in 16 bits.
  std::uint16_t letter_index = 0;
  // The expression (numeric kinds) or the literal's contents (string kinds).
  std::string value_text;
  // The subscript of an indexed target; for a string target it keeps its "(".
  std::string index_text;
  // The value (numeric kinds) and the subscript without a string target's "(".
  CompiledExpression value;
  CompiledExpression index;
};

// The value of a file$, path$ or gmem$ assignment, exactly as the line's normalisation left
// it (quotes and a trailing backslash stay).
struct SpecialTargetArgs : core::ArgumentBlock {
  std::string value_text;
};

// Compiles a line that holds "=" and begins with no keyword; it appends its own node. A
// target of two or more letters names nothing: no node, no message, and the result is 0.
int compile_assignment(core::Interpreter& interpreter, std::uint16_t line_number,
                       std::optional<std::string> line);

inline bool is_indexed_kind(TargetKind kind) {
  return (static_cast<std::uint8_t>(kind) & 0x02) != 0;
}

// The letter's index plus the subscript, in 16-bit arithmetic that wraps.
inline std::int16_t target_index(core::Interpreter& interpreter, const AssignmentArgs& args) {
  if (!is_indexed_kind(args.target_kind)) return static_cast<std::int16_t>(args.letter_index);
  const auto subscript = static_cast<std::uint16_t>(args.index.evaluate(interpreter));
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(args.letter_index + subscript));
}

// a=expression, a(i)=expression: stores the value's low 16 bits; a store outside the
// variables is dropped. Inline, so that the executor runs it without a call.
inline const core::ProgramNode* run_numeric_assignment(core::Interpreter& interpreter) {
  const core::ProgramNode* node = interpreter.current_node;
  const auto& args = core::arguments_of<AssignmentArgs>(*node);
  const std::int16_t index = target_index(interpreter, args);
  interpreter.variables.set_numeric(index, args.value.evaluate(interpreter));
  return node->next;
}
// a$="text", a$(i)="text": copies the literal; outside the variables it is dropped.
const core::ProgramNode* run_string_assignment(core::Interpreter& interpreter);
// file$=patterns: builds the file list from the value's first 79 characters.
const core::ProgramNode* run_file_assignment(core::Interpreter& interpreter);
// path$=directory: changes drive and directory; failures change nothing and say nothing.
const core::ProgramNode* run_path_assignment(core::Interpreter& interpreter);
// gmem$=image: loads the image into pattern_buffer at the image origin; a file that cannot
// be loaded changes nothing and says nothing.
const core::ProgramNode* run_gmem_assignment(core::Interpreter& interpreter);

}  // namespace kemu::vars
