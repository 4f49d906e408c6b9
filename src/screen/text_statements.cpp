// text, cls and locate.
#include "screen/text_statements.h"

#include <algorithm>

#include "core/fault_reasons.h"
#include "core/interpreter.h"
#include "core/text_routines.h"
#include "platform/host.h"
#include "screen/arguments.h"
#include "vars/expression.h"

namespace kemu::screen {

namespace {

// A coordinate field of text: absent or blank keeps the coordinate; none when too long.
std::optional<std::string> text_coordinate(std::optional<std::string> field) {
  // Two results must be kept apart: an empty string means keep the coordinate, while nullopt makes
  // compile_text report a syntax error.
  if (!field) return std::string();
  core::remove_blanks(*field);
  core::lowercase_text(*field);
  // Measured after the blanks are gone, so they do not use up the limit.
  if (field->size() > coordinate_text_limit) return std::nullopt;
  return field;
}

// The third field of text, after its leading blanks.
void take_content(TextArgs& block, std::string_view field) {
  // Leading blanks go first so that the test of front() below sees the quote itself.
  field.remove_prefix(core::skip_blanks(field));
  // The last quote decides, so quotes inside a literal are kept: "a"b" gives a"b, and anything
  // after the closing quote is dropped. When a quote is present but the field does not start with
  // one, or its only quote is the first character, neither branch runs and the block keeps its
  // defaults.
  const std::size_t last_quote = field.rfind('"');
  if (last_quote == std::string_view::npos) {
    block.content = field;
    core::remove_blanks(block.content);
    core::lowercase_text(block.content);
    block.kind = TextKind::expression;
  } else if (last_quote != 0 && field.front() == '"') {
    // For "AB" the last quote is at 3, so 2 characters are taken from position 1. Blanks and
    // capitals stay, unlike in an expression.
    block.content = field.substr(1, last_quote - 1);
    block.kind = TextKind::literal;
  }
}

// The result is a signed 16-bit number, so 65535 comes out as -1.
std::int16_t value_of(core::Interpreter& interpreter, const vars::CompiledExpression& expression) {
  return vars::low_16_bits(expression.evaluate(interpreter));
}

// The coordinate of text, or -1 (keep) when its text is empty.
int text_coordinate_value(core::Interpreter& interpreter, const std::string& text,
                          const vars::CompiledExpression& expression) {
  // -1 fails the range checks in write_text, which then leaves that cursor coordinate alone.
  return text.empty() ? -1 : value_of(interpreter, expression);
}

std::string text_string(core::Interpreter& interpreter, const TextArgs& args) {
  switch (args.kind) {
    case TextKind::expression:
      // Printed as signed 16 bits: 40000 appears as -25536.
      return std::to_string(value_of(interpreter, args.value));
    case TextKind::literal:
      return args.content;
    case TextKind::nothing:
      break;
  }
  // An empty string makes write_text move the cursor and print nothing.
  return {};
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The 16-bit number of the leading digits.
std::uint16_t leading_number(std::string_view text) {
  // Stops at the first character that is not a digit and wraps at 65536: "2x" gives 2 and "65537"
  // gives 1.
  std::uint16_t value = 0;
  for (std::size_t i = 0; i < text.size() && is_digit(text[i]); ++i)
    value = static_cast<std::uint16_t>(value * 10 + (text[i] - '0'));
  return value;
}

}  // namespace

int compile_text(core::Interpreter& interpreter, std::uint16_t line_number,
                 std::optional<std::string> text) {
  if (!text) return interpreter.errors.report_syntax_error(line_number);
  // The text is split before any lowercasing, since the third field may be a literal whose
  // capitals and blanks must survive. Each field is then normalised on its own; compile_locate can
  // treat its whole text at once.
  auto fields = core::split_arguments<3>(*text);
  std::optional<std::string> x_text = text_coordinate(std::move(fields[0]));
  std::optional<std::string> y_text = text_coordinate(std::move(fields[1]));
  if (!x_text || !y_text) return interpreter.errors.report_syntax_error(line_number);
  auto block = std::make_unique<TextArgs>();
  block->x_text = std::move(*x_text);
  block->y_text = std::move(*y_text);
  if (fields[2]) take_content(*block, *fields[2]);
  // The content is measured without its outer quotes, or without blanks for an expression.
  if (block->content.size() > text_content_limit) {
    return interpreter.errors.report_syntax_error(
        line_number, core::reason::too_long(block->content.size(), text_content_limit));
  }
  // The texts are kept beside the compiled forms because text_coordinate_value needs them to
  // recognise an omitted coordinate, whose expression it never evaluates.
  block->x = vars::CompiledExpression(block->x_text);
  block->y = vars::CompiledExpression(block->y_text);
  if (block->kind == TextKind::expression) block->value = vars::CompiledExpression(block->content);
  interpreter.program.set_tail_arguments(std::move(block));
  return 0;
}

int compile_cls(core::Interpreter& interpreter, std::uint16_t line_number,
                std::optional<std::string> text) {
  auto block = std::make_unique<ClsArgs>();
  if (text) {
    // An argument that is present must begin with a digit, so an empty one or one with a leading
    // blank is a syntax error; no argument at all keeps the block's default.
    if (text->empty() || !is_digit(text->front()))
      return interpreter.errors.report_syntax_error(line_number);
    block->value = leading_number(*text);
  }
  interpreter.program.set_tail_arguments(std::move(block));
  return 0;
}

int compile_locate(core::Interpreter& interpreter, std::uint16_t line_number,
                   std::optional<std::string> text) {
  if (!text) return interpreter.errors.report_syntax_error(line_number);
  core::remove_blanks(*text);
  core::lowercase_text(*text);
  const auto fields = core::split_arguments<2>(*text);
  // Must stay ahead of the dereferences below, as either field can be absent.
  if (!is_coordinate_text(fields[0]) || !is_coordinate_text(fields[1]))
    return interpreter.errors.report_syntax_error(line_number);
  auto block = std::make_unique<LocateArgs>();
  block->x = vars::CompiledExpression(*fields[0]);
  block->y = vars::CompiledExpression(*fields[1]);
  interpreter.program.set_tail_arguments(std::move(block));
  return 0;
}

const core::ProgramNode* run_text(core::Interpreter& interpreter) {
  const auto& args = core::arguments_of<TextArgs>(*interpreter.current_node);
  // The coordinates and the content are evaluated at each run, in the order x, y, content.
  const int column = text_coordinate_value(interpreter, args.x_text, args.x);
  const int row = text_coordinate_value(interpreter, args.y_text, args.y);
  write_text(interpreter, column, row, text_string(interpreter, args));
  return interpreter.current_node->next;
}

const core::ProgramNode* run_cls(core::Interpreter& interpreter) {
  ScreenState& state = interpreter.screen;
  const std::uint16_t value = core::arguments_of<ClsArgs>(*interpreter.current_node).value;
  // 1 clears only the screen, 2 only work_buffer, and any other value both.
  if (value != 1) clear_bitmap(state.work_buffer);
  if (value != 2) clear_screen(state.screen);
  return interpreter.current_node->next;
}

const core::ProgramNode* run_locate(core::Interpreter& interpreter) {
  const auto& args = core::arguments_of<LocateArgs>(*interpreter.current_node);
  const std::int16_t column = value_of(interpreter, args.x);
  const std::int16_t row = value_of(interpreter, args.y);
  set_image_origin(interpreter.screen, column, row);
  return interpreter.current_node->next;
}

// Moves the cursor, prints, copies the screen back and then works out where the text ended, since
// the interpreter keeps its own cursor record.
void write_text(core::Interpreter& interpreter, int column, int row, std::string_view string) {
  platform::Host& host = interpreter.host;
  TextCursor& cursor = interpreter.screen.text_cursor;
  const int columns = host.text_columns();
  const int last_row = host.text_last_row();
  // Each coordinate is checked on its own, so a bad column does not stop a valid row from being
  // used. The check is made on the int, before the value is narrowed.
  if (column >= 0 && column < columns) cursor.column = static_cast<std::int16_t>(column);
  if (row >= 0 && row <= last_row) cursor.row = static_cast<std::int16_t>(row);
  // Done before the empty-string return, so text without content still places the cursor.
  host.set_cursor_position(static_cast<std::uint8_t>(cursor.column),
                           static_cast<std::uint8_t>(cursor.row));
  if (string.empty()) return;
  interpreter.console_write(string);
  // Keeps work_buffer a copy of the screen; without it, the next image composed there would lack
  // this text.
  screen_to_bitmap(interpreter.screen.screen, interpreter.screen.work_buffer);
  // Counts bytes, so a two-byte character advances two columns. With 80 columns, 5 bytes from
  // column 78 give 83, which becomes column 3 of the next row.
  int new_column = cursor.column + static_cast<int>(string.size());
  int new_row = cursor.row;
  if (new_column >= columns) {
    new_column -= columns;
    // On the last row the record stays there instead of moving below the screen.
    new_row = std::min(new_row + 1, last_row);
  }
  cursor = {static_cast<std::int16_t>(new_column), static_cast<std::int16_t>(new_row)};
}

}  // namespace kemu::screen
