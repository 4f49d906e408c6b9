// print: the operand is sorted into its form once, when the line is compiled.
#include "screen/print_statement.h"

#include "core/fault_reasons.h"
#include "core/interpreter.h"
#include "core/text_routines.h"
#include "screen/image_display.h"
#include "vars/expression.h"

namespace kemu::screen {

namespace {

// The operand field holds at most this many characters.
constexpr std::size_t operand_limit = 79;
// The longer prefix has to be tested before "file$", which also begins every text that starts with
// "file$(".
constexpr std::string_view list_entry_prefix = "file$(";
constexpr std::string_view whole_list_word = "file$";
constexpr std::string_view screen_word = "vram$";

// The form and operand of a normalised argument; none when file$( has no ")" after it.
std::optional<PrintArgs> parse_operand(const std::string& text) {
  PrintArgs args;
  if (text.starts_with(list_entry_prefix)) {
    // The last ")" closes the index, so brackets inside it survive: in file$(a(1)) it is at 10,
    // and the 4 characters from 6 on give a(1). Whatever follows that bracket is dropped.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || close < list_entry_prefix.size()) return std::nullopt;
    args.form = PrintForm::list_entry;
    args.operand = text.substr(list_entry_prefix.size(), close - list_entry_prefix.size());
    args.index = vars::CompiledExpression(args.operand);
  } else if (text.starts_with(whole_list_word)) {
    // Only the start of the text is compared, so further characters after file$ are ignored and
    // the operand becomes the bare word.
    args.form = PrintForm::whole_list;
    args.operand = whole_list_word;
  } else if (text.starts_with(screen_word)) {
    args.form = PrintForm::screen;
    args.operand = screen_word;
  } else {
    // The form stays at its default, file_name.
    args.operand = text;
  }
  return args;
}

}  // namespace

int compile_print(core::Interpreter& interpreter, std::uint16_t line_number,
                  std::optional<std::string> text) {
  if (!text) return interpreter.errors.report_syntax_error(line_number);
  core::normalize_argument_text(*text);
  std::optional<PrintArgs> args = parse_operand(*text);
  // The limit applies to the extracted operand, so file$( and ) do not count towards the 79
  // characters.
  if (args && args->operand.size() > operand_limit) {
    return interpreter.errors.report_syntax_error(
        line_number, core::reason::too_long(args->operand.size(), operand_limit));
  }
  // parse_operand gave nothing: the bracket was left open.
  if (!args) return interpreter.errors.report_syntax_error(line_number);
  // The block is attached to the program's tail node; run_print gets it back through current_node
  // and does no parsing of its own.
  interpreter.program.set_tail_arguments(std::make_unique<PrintArgs>(std::move(*args)));
  return 0;
}

const core::ProgramNode* run_print(core::Interpreter& interpreter) {
  const auto& args = core::arguments_of<PrintArgs>(*interpreter.current_node);
  switch (args.form) {
    case PrintForm::screen:
      screen_to_bitmap(interpreter.screen.screen, interpreter.screen.work_buffer);
      break;
    case PrintForm::whole_list:
      show_file_list(interpreter);
      break;
    case PrintForm::list_entry:
      // The index was compiled with the line but is evaluated at each run, so it follows the
      // current values; only its low 16 bits are used.
      show_file_list_entry(interpreter, vars::low_16_bits(args.index.evaluate(interpreter)));
      break;
    case PrintForm::file_name:
      show_matching_files(interpreter, args.operand);
      break;
  }
  return interpreter.current_node->next;
}

}  // namespace kemu::screen
