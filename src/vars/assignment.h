// Assignments to numeric and string variables, plain or indexed, and to the special
// targets file$, path$ and gmem$.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/program.h"
#include "vars/compiled_expression.h"

namespace kemu::core {
struct Interpreter;
}

namespace kemu::vars {

enum class TargetKind : std::uint8_t {
  plain_numeric = 0,
  plain_string = 1,
  indexed_numeric = 2,
  indexed_string = 3,
};

struct AssignmentArgs : core::ArgumentBlock {
  TargetKind target_kind = TargetKind::plain_numeric;
  char letter = 'a';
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

// a=expression, a(i)=expression: stores the value's low 16 bits; a store outside the
// variables is dropped.
const core::ProgramNode* run_numeric_assignment(core::Interpreter& interpreter);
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
