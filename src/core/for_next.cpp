// Counted loops. next jumps back to the for node itself, which finds its own loop on top
// of the stack and goes on with the body; nothing is tested at for, so a body always runs
// at least once.
#include "core/for_next.h"

#include "core/fault_reasons.h"
#include "core/interpreter.h"
#include "core/text_routines.h"
#include "vars/expression.h"

namespace kemu::core {

namespace {

// Compiles for and next into the argument blocks that run_for and run_next work from, and reports
// loop faults. compile_for cuts the normalised text at "to" and "step", checks the lengths and
// compiles the three expressions once, so that run_next can evaluate step and limit anew on each
// pass. Both compile routines hand over their block as the last step, so a refused for leaves no
// arguments behind.
struct LimitAndStep {
  std::string limit;
  std::string step;
};

std::string up_to_comment(std::string_view text) {
  return std::string(text.substr(0, text.find_first_of(";'")));
}

LimitAndStep split_limit_and_step(std::string_view after_to) {
  const std::size_t step = after_to.find("step");
  if (step == std::string_view::npos) return {up_to_comment(after_to), "1"};
  return {std::string(after_to.substr(0, step)), up_to_comment(after_to.substr(step + 4))};
}

bool fits_loop_field(const ForArgs& args) {
  return args.start.size() <= max_loop_text_length && args.limit.size() <= max_loop_text_length &&
         args.step.size() <= max_loop_text_length;
}

}  // namespace

const ProgramNode* report_loop_error(Interpreter& interpreter, ErrorCode code) {
  interpreter.errors.report_location(interpreter.current_line());
  interpreter.errors.report_code(code);
  // Every code but stack_overflow gets the next_without_for text, so a further code would need its
  // own case here.
  interpreter.note_fault(code == ErrorCode::stack_overflow
                             ? reason::too_many_loops(loop_stack_slots)
                             : std::string(reason::next_without_for));
  return nullptr;
}

int compile_for(Interpreter& interpreter, std::uint16_t line_number,
                std::optional<std::string> text) {
  if (!text) return interpreter.errors.report_syntax_error(line_number);
  normalize_argument_text(*text);
  const std::size_t to = text->find("to");
  if (to == std::string::npos)
    return interpreter.errors.report_syntax_error(line_number, reason::missing("to"));
  auto block = std::make_unique<ForArgs>();
  // The letter and the "=" after it are not examined.
  block->variable = static_cast<std::int16_t>((*text)[0] - 'a');
  // In "i=1to10step2" to is 3, so start is the one character at index 2, "1", and the rest splits
  // into "10" and "2". When to is 2 or less, start is empty.
  block->start = text->substr(std::min<std::size_t>(2, to), to > 2 ? to - 2 : 0);
  LimitAndStep limit_and_step = split_limit_and_step(std::string_view(*text).substr(to + 2));
  block->limit = std::move(limit_and_step.limit);
  block->step = std::move(limit_and_step.step);
  if (!fits_loop_field(*block)) return interpreter.errors.report_syntax_error(line_number);
  block->compiled_start = vars::CompiledExpression(block->start);
  block->compiled_limit = vars::CompiledExpression(block->limit);
  block->compiled_step = vars::CompiledExpression(block->step);
  interpreter.program.set_tail_arguments(std::move(block));
  return 0;
}

int compile_next(Interpreter& interpreter, std::uint16_t, std::optional<std::string> text) {
  auto block = std::make_unique<NextArgs>();
  if (text) {
    remove_blanks(*text);
    // Only the first character counts: "I" and "i" both give 8. Without one, -1 stays and run_next
    // takes the innermost loop's variable.
    if (!text->empty()) block->variable = static_cast<std::int16_t>(small_letter((*text)[0]) - 'a');
  }
  interpreter.program.set_tail_arguments(std::move(block));
  return 0;
}

}  // namespace kemu::core
