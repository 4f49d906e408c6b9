// read and write: restore and save a range of numeric variables in a variable file, in an
// entry of the file list, or in the numeric array.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/program.h"
#include "vars/compiled_expression.h"

namespace kemu::core {
struct Interpreter;
}

namespace kemu::varfile {

// A target of up to 79 characters; a longer one is refused when the line is compiled.
constexpr std::size_t max_target_length = 79;
inline constexpr char default_variable_file[] = "kemu.val";

enum class TransferForm : std::int16_t { file_name = 0, file_list_entry = 1, numeric_array = 2 };

struct TransferArgs : core::ArgumentBlock {
  // The file name, or the expression between the parentheses of file$( ) or @( ).
  std::string target;
  // The expression of the file$( ) and @( ) forms, compiled.
  vars::CompiledExpression index;
  TransferForm form = TransferForm::file_name;
  std::int16_t first = 0;  // variable numbers: 0 is a, 25 is z
  std::int16_t last = 25;  // never less than first
};

// The same for both statements: [target][,first letter[,last letter]].
int compile_transfer(core::Interpreter& interpreter, std::uint16_t line_number,
                     std::optional<std::string> text);
// write: saves variables first..last into the target.
const core::ProgramNode* run_write(core::Interpreter& interpreter);
// read: restores variables first..last from the target.
const core::ProgramNode* run_read(core::Interpreter& interpreter);

}  // namespace kemu::varfile
