// Labels and the jumps by name: goto, gosub, return and end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/interpreter.h"
#include "core/label_index.h"
#include "core/program.h"

namespace kemu::core {

// Names compare on this many leading characters, so long names still work.
constexpr std::size_t label_name_size = 16;

struct LabelArgs : ArgumentBlock {
  std::string name;
};

struct JumpArgs : ArgumentBlock {
  LabelTarget target;
};

// The label routine: `name` is absent when the first word holds only colons.
int compile_label(Interpreter& interpreter, std::uint16_t line_number,
                  std::optional<std::string> name);
int compile_jump(Interpreter& interpreter, std::uint16_t line_number,
                 std::optional<std::string> text);
int compile_no_arguments(Interpreter& interpreter, std::uint16_t line_number,
                         std::optional<std::string> text);

// Reports the location of `line_number` and the missing name; gives null.
const ProgramNode* report_missing_label(Interpreter& interpreter, std::string_view name,
                                        std::uint16_t line_number);
// The label node of that name (its first definition); null after reporting the location
// of `line_number` and the missing name.
const ProgramNode* find_label(Interpreter& interpreter, std::string_view name,
                              std::uint16_t line_number);
// The same for a target kept in an argument block, which remembers what it found.
inline const ProgramNode* find_label(Interpreter& interpreter, const LabelTarget& target,
                                     std::uint16_t line_number) {
  const ProgramNode* node = interpreter.labels.resolve(interpreter.program, target);
  return node ? node : report_missing_label(interpreter, target.name, line_number);
}

// "runtime error." without a location; gives null.
const ProgramNode* report_runtime_error(Interpreter& interpreter);
// The location and "runtime error."; gives null.
const ProgramNode* report_return_without_gosub(Interpreter& interpreter);

// The jumps are inline, so that the executor runs them without a call.
// goto: continue at the label.
inline const ProgramNode* run_goto(Interpreter& interpreter) {
  const ProgramNode* node = interpreter.current_node;
  return find_label(interpreter, arguments_of<JumpArgs>(*node).target, node->line_number);
}
// gosub: remember this statement's instruction, then continue at the label. No room for another
// pending gosub is an exhausted memory.
inline const ProgramNode* run_gosub(Interpreter& interpreter) {
  const Instruction& gosub = interpreter.program.instructions()[interpreter.current_node->index];
  if (!interpreter.returns.push(&gosub)) return report_runtime_error(interpreter);
  return run_goto(interpreter);
}
// return: continue after the most recent pending gosub. Without one there is nowhere to go
// back to: the run ends with an error.
inline const ProgramNode* run_return(Interpreter& interpreter) {
  const Instruction* gosub = interpreter.returns.pop();
  return gosub ? gosub->node->next : report_return_without_gosub(interpreter);
}
// end: the run ends normally.
const ProgramNode* run_end(Interpreter& interpreter);

}  // namespace kemu::core
