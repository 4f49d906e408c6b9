// debug and defm, the two statements that act on the variable store directly.
#include "core/debug_defm.h"

#include "core/fault_reasons.h"
#include "core/interpreter.h"
#include "core/text_routines.h"
#include "vars/expression.h"
#include "vars/library_error.h"

namespace kemu::core {

int compile_debug(Interpreter& interpreter, std::uint16_t line_number,
                  std::optional<std::string> text) {
  if (!text || text->empty() || !is_letter((*text)[0])) {
    return interpreter.errors.report_syntax_error(line_number);
  }
  auto block = std::make_unique<DebugArgs>();
  block->letter = small_letter((*text)[0]);
  block->string_variable = text->size() > 1 && (*text)[1] == '$';
  interpreter.program.set_tail_arguments(std::move(block));
  return 0;
}

// The text is kept as written: blanks and capitals reach the evaluator unchanged. A text
// longer than an expression may be is refused rather than cut.
int compile_defm(Interpreter& interpreter, std::uint16_t line_number,
                 std::optional<std::string> text) {
  if (!text || text->size() > vars::max_expression_length) {
    return interpreter.errors.report_syntax_error(line_number);
  }
  auto block = std::make_unique<DefmArgs>();
  block->text = std::move(*text);
  block->count = vars::CompiledExpression(block->text);
  interpreter.program.set_tail_arguments(std::move(block));
  return 0;
}

const ProgramNode* run_debug(Interpreter& interpreter) {
  const auto& args = arguments_of<DebugArgs>(*interpreter.current_node);
  const auto index = static_cast<std::int16_t>(args.letter - 'a');
  const std::string letter(1, args.letter);
  if (args.string_variable) {
    interpreter.console_write(
        letter + "$=" + std::string(interpreter.variables.string_slot(index)) + "\r\n");
  } else {
    interpreter.console_write(letter + "=" +
                              std::to_string(interpreter.variables.get_numeric(index)) + "\r\n");
  }
  return interpreter.current_node->next;
}

// A negative count would release the variables while the script runs: it is refused
// like a count above the limit.
const ProgramNode* run_defm(Interpreter& interpreter) {
  const auto& args = arguments_of<DefmArgs>(*interpreter.current_node);
  const std::int16_t count = vars::low_16_bits(args.count.evaluate(interpreter));
  vars::VariableStore& variables = interpreter.variables;
  if (count < 0)
    variables.library_error = static_cast<std::uint16_t>(vars::LibraryError::out_of_range);
  if (count < 0 || variables.set_extra_count(count) != 0) {
    interpreter.errors.report_location(interpreter.current_line());
    interpreter.console_write(std::string(vars::library_error_text(variables.library_error)) +
                              "\r\n");
    const bool out_of_range =
        variables.library_error == static_cast<std::uint16_t>(vars::LibraryError::out_of_range);
    interpreter.note_fault(out_of_range ? reason::outside(count, 0, vars::max_extra_count)
                                        : std::string(reason::no_memory_for_variables));
    return nullptr;
  }
  return interpreter.current_node->next;
}

}  // namespace kemu::core
