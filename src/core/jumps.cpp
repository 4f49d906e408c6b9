// Labels and the jumps by name. Labels are not resolved when compiling: a jump looks its
// label up in the label index when it runs, so an undefined label only matters when it is
// taken.
#include "core/jumps.h"

#include "core/fault_reasons.h"
#include "core/interpreter.h"
#include "core/text_routines.h"

namespace kemu::core {

namespace {

bool ends_target(char c) {
  return c == ' ' || c == ';' || c == '\'';
}

// The first run of characters that are neither a space, ";" nor "'"; a tab stays in it.
std::string first_target(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && ends_target(text[start]))
    ++start;
  std::size_t end = start;
  while (end < text.size() && !ends_target(text[end]))
    ++end;
  return std::string(text.substr(start, end - start));
}

std::string_view jump_keyword(const ProgramNode& node) {
  return node.code == StatementCode::gosub ? "gosub: target" : "goto: target";
}

// The name as stored: its first 16 characters, the rest told to the script check.
std::string cut_to_name_size(Interpreter& interpreter, std::uint16_t line_number,
                             std::string_view what, std::string text) {
  if (text.size() <= label_name_size) return text;
  std::string cut = text.substr(0, label_name_size);
  interpreter.errors.note_notice(
      line_number, std::string(what) + " '" + text + "' has " + std::to_string(text.size()) +
                       " characters; only its first 16 count: '" + cut + "'");
  return cut;
}

}  // namespace

int compile_label(Interpreter& interpreter, std::uint16_t line_number,
                  std::optional<std::string> name) {
  if (!name) return interpreter.errors.report_syntax_error(line_number);
  remove_blanks(*name);
  lowercase_text(*name);
  auto block = std::make_unique<LabelArgs>();
  block->name = cut_to_name_size(interpreter, line_number, "label", std::move(*name));
  interpreter.program.set_tail_arguments(std::move(block));
  return 0;
}

int compile_jump(Interpreter& interpreter, std::uint16_t line_number,
                 std::optional<std::string> text) {
  if (!text) return interpreter.errors.report_syntax_error(line_number);
  lowercase_text(*text);
  auto block = std::make_unique<JumpArgs>();
  block->target.name = cut_to_name_size(
      interpreter, line_number, jump_keyword(*interpreter.program.tail()), first_target(*text));
  interpreter.program.set_tail_arguments(std::move(block));
  return 0;
}

int compile_no_arguments(Interpreter&, std::uint16_t, std::optional<std::string>) {
  return 0;
}

const ProgramNode* report_missing_label(Interpreter& interpreter, std::string_view name,
                                        std::uint16_t line_number) {
  interpreter.errors.report_location(line_number);
  interpreter.errors.report_missing_label(name);
  interpreter.note_fault(reason::no_label(name));
  return nullptr;
}

const ProgramNode* find_label(Interpreter& interpreter, std::string_view name,
                              std::uint16_t line_number) {
  const ProgramNode* node = interpreter.labels.find(interpreter.program, name);
  return node ? node : report_missing_label(interpreter, name, line_number);
}

const ProgramNode* report_runtime_error(Interpreter& interpreter) {
  interpreter.errors.report_code(ErrorCode::runtime_error);
  interpreter.note_fault(reason::no_memory_for_return);
  return nullptr;
}

const ProgramNode* report_return_without_gosub(Interpreter& interpreter) {
  interpreter.errors.report_location(interpreter.current_line());
  interpreter.errors.report_code(ErrorCode::runtime_error);
  interpreter.note_fault(reason::return_without_gosub);
  return nullptr;
}

const ProgramNode* run_end(Interpreter&) {
  return nullptr;
}

}  // namespace kemu::core
