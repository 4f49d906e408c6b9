// Labels and the jumps by name: goto, gosub, return and end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/program.h"

namespace kemu::core {

struct Interpreter;

// Names compare on this many leading characters, so long names still work.
constexpr std::size_t label_name_size = 16;

struct LabelArgs : ArgumentBlock {
  std::string name;
};

struct JumpArgs : ArgumentBlock {
  std::string target;
};

// The label routine: `name` is absent when the first word holds only colons.
int compile_label(Interpreter& interpreter, std::uint16_t line_number,
                  std::optional<std::string> name);
int compile_jump(Interpreter& interpreter, std::uint16_t line_number,
                 std::optional<std::string> text);
int compile_no_arguments(Interpreter& interpreter, std::uint16_t line_number,
                         std::optional<std::string> text);

// The label node of that name, searched from the start of the list; null after reporting
// the location of `line_number` and the missing name.
const ProgramNode* find_label(Interpreter& interpreter, std::string_view name,
                              std::uint16_t line_number);

// goto: continue at the label.
const ProgramNode* run_goto(Interpreter& interpreter);
// gosub: remember this node, then continue at the label.
const ProgramNode* run_gosub(Interpreter& interpreter);
// return: continue after the most recent pending gosub.
const ProgramNode* run_return(Interpreter& interpreter);
// end: the run ends normally.
const ProgramNode* run_end(Interpreter& interpreter);

}  // namespace kemu::core
