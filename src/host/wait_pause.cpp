// wait and pause.
#include "host/wait_pause.h"

#include "core/interpreter.h"
#include "core/text_routines.h"

namespace kemu::host {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The decimal digits at the start of the text, read as a 32-bit value with wrap-around and
// cut to its low 16 bits.
std::uint16_t leading_number(std::string_view text) {
  std::uint32_t value = 0;
  for (std::size_t at = 0; at < text.size() && is_digit(text[at]); ++at)
    value = value * 10 + static_cast<std::uint32_t>(text[at] - '0');
  return static_cast<std::uint16_t>(value);
}

// Exact keywords after blanks are removed and capitals lowered; any other text waits once.
WaitMode keyword_mode(std::string text) {
  core::remove_blanks(text);
  core::lowercase_text(text);
  if (text == "off") return WaitMode::off;
  if (text == "on") return WaitMode::on;
  if (text == "key") return WaitMode::key;
  return WaitMode::once;
}

}  // namespace

int compile_wait(core::Interpreter& interpreter, std::uint16_t line_number,
                 std::optional<std::string> text) {
  if (!text) return interpreter.errors.report_syntax_error(line_number);
  auto block = std::make_unique<WaitArgs>();
  if (!text->empty() && is_digit((*text)[0])) {
    block->wait_count = leading_number(*text);
    const std::size_t comma = text->find(',');
    if (comma != std::string::npos) block->mode = keyword_mode(text->substr(comma + 1));
  } else {
    block->mode = keyword_mode(*text);
  }
  interpreter.program.set_tail_arguments(std::move(block));
  return 0;
}

const core::ProgramNode* run_wait(core::Interpreter& interpreter) {
  const auto& args = core::arguments_of<WaitArgs>(*interpreter.current_node);
  TimingState& timing = interpreter.timing;
  switch (args.mode) {
    case WaitMode::once:
      if (slide_wait_time(interpreter, args.wait_count) != 0) return nullptr;
      break;
    case WaitMode::on:
      timing.auto_wait_time = args.wait_count;
      timing.auto_wait_mode = args.mode;
      break;
    case WaitMode::off:
    case WaitMode::key:
      timing.auto_wait_mode = args.mode;
      break;
  }
  return interpreter.current_node->next;
}

const core::ProgramNode* run_pause(core::Interpreter& interpreter) {
  if (slide_wait_for_key(interpreter) == -1) return nullptr;
  return interpreter.current_node->next;
}

}  // namespace kemu::host
