// print: shows PCX images (a wildcard name, the whole file list, one list entry), or with
// vram$ copies the screen into work_buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/program.h"
#include "vars/compiled_expression.h"

namespace kemu::core {
struct Interpreter;
}

namespace kemu::screen {

enum class PrintForm : std::uint16_t {
  file_name = 0,   // a file name, wildcards allowed
  list_entry = 1,  // file$(expression)
  whole_list = 2,  // file$
  screen = 3,      // vram$
};

struct PrintArgs : core::ArgumentBlock {
  // The name, the index expression, or "file$" / "vram$".
  std::string operand;
  // The index expression of file$(n), compiled.
  vars::CompiledExpression index;
  PrintForm form = PrintForm::file_name;
};

// print operand: the operand loses its blanks, capitals and comment outside double quotes.
// No operand, file$( without a ")" after it, or an operand beyond 79 characters is a syntax
// error.
int compile_print(core::Interpreter& interpreter, std::uint16_t line_number,
                  std::optional<std::string> text);

// print: shows what the operand names, or refreshes work_buffer from the screen.
const core::ProgramNode* run_print(core::Interpreter& interpreter);

}  // namespace kemu::screen
