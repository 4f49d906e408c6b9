// text, cls and locate: characters at a text cell through the console, clearing the screen
// and the work buffer, and the image origin of later images and patterns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/program.h"
#include "vars/compiled_expression.h"

namespace kemu::core {
struct Interpreter;
}

namespace kemu::screen {

// What text writes.
enum class TextKind : std::uint8_t { nothing = 0, expression = 1, literal = 2 };

struct TextArgs : core::ArgumentBlock {
  // Empty: keep the current column (row).
  std::string x_text;
  std::string y_text;
  // The literal characters, or the expression text.
  std::string content;
  TextKind kind = TextKind::nothing;
  // The coordinate and content expressions, compiled.
  vars::CompiledExpression x;
  vars::CompiledExpression y;
  vars::CompiledExpression value;
};

struct ClsArgs : core::ArgumentBlock {
  std::uint16_t value = 0;
};

struct LocateArgs : core::ArgumentBlock {
  vars::CompiledExpression x;
  vars::CompiledExpression y;
};

// text [column],[row][,"literal" | expression]: the coordinates lose their blanks and
// capitals; a literal keeps everything between its first and last double quote. A text
// longer than its field is a syntax error.
int compile_text(core::Interpreter& interpreter, std::uint16_t line_number,
                 std::optional<std::string> text);
// cls [n]: the number of the argument's leading digits; an argument that does not begin
// with a digit is a syntax error.
int compile_cls(core::Interpreter& interpreter, std::uint16_t line_number,
                std::optional<std::string> text);
// locate column,row: both expressions are required.
int compile_locate(core::Interpreter& interpreter, std::uint16_t line_number,
                   std::optional<std::string> text);

// text: moves the text cursor and writes the characters through the console, then
// refreshes work_buffer from the screen.
const core::ProgramNode* run_text(core::Interpreter& interpreter);
// cls: 1 clears the screen, 2 work_buffer, anything else both.
const core::ProgramNode* run_cls(core::Interpreter& interpreter);
// locate: sets the image origin (byte column, pixel row), unchecked.
const core::ProgramNode* run_locate(core::Interpreter& interpreter);

// Moves the text cursor to the column and the row that lie on the text grid (others keep
// that coordinate), writes the string there and accounts for one wrap of the cursor.
void write_text(core::Interpreter& interpreter, int column, int row, std::string_view string);

}  // namespace kemu::screen
