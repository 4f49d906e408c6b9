// Assignments. The line is normalised once when it is compiled; only the value and the
// subscript are evaluated when the statement runs.
#include "vars/assignment.h"

#include "core/interpreter.h"
#include "core/text_routines.h"
#include "screen/image_display.h"
#include "screen/pcx_library.h"
#include "vars/expression.h"
#include "vars/file_list.h"
#include "vars/file_names.h"

namespace kemu::vars {

namespace {

// The working copy of a line holds this many bytes, its line end included.
constexpr std::size_t assignment_line_size = 79;
// A file$ handler reads at most this much of its value as its pattern list.
constexpr std::size_t file_list_text_length = 79;

struct TargetAndValue {
  std::string target;
  std::string value;
};

// The target is the text before the first "=" (leading ones skipped), the value what
// follows it up to a line feed.
TargetAndValue split_at_equals(const std::string& text) {
  const std::size_t start = text.find_first_not_of('=');
  if (start == std::string::npos) return {};
  const std::size_t equals = text.find('=', start);
  if (equals == std::string::npos) return {text.substr(start), {}};
  std::string value = text.substr(equals + 1);
  value.resize(std::min(value.size(), value.find('\n')));
  return {text.substr(start, equals - start), value};
}

// The characters between the first and the last double quote; absent with fewer than two.
std::optional<std::string> literal_contents(const std::string& value) {
  const std::size_t first = value.find('"');
  const std::size_t last = value.rfind('"');
  if (first == std::string::npos || first == last) return std::nullopt;
  return value.substr(first + 1, last - first - 1);
}

// From the target's "(" (skipped for numeric targets) to its first ")".
std::string subscript_text(const std::string& target, std::size_t open, bool keep_open) {
  const std::size_t close = target.find(')', open);
  const std::size_t start = keep_open ? open : open + 1;
  return target.substr(start, (close == std::string::npos ? target.size() : close) - start);
}

std::optional<TargetKind> target_kind(const std::string& target) {
  if (target.size() == 1) return TargetKind::plain_numeric;
  if (target[1] == '(') return TargetKind::indexed_numeric;
  if (target[1] != '$') return std::nullopt;
  return target.size() > 2 && target[2] == '(' ? TargetKind::indexed_string
                                               : TargetKind::plain_string;
}

// The statement of a target that begins with file$, path$ or gmem$.
std::optional<core::StatementCode> special_target_code(const std::string& target) {
  if (target.starts_with("file$")) return core::StatementCode::file_assignment;
  if (target.starts_with("path$")) return core::StatementCode::path_assignment;
  if (target.starts_with("gmem$")) return core::StatementCode::gmem_assignment;
  return std::nullopt;
}

bool is_string_kind(TargetKind kind) {
  return kind == TargetKind::plain_string || kind == TargetKind::indexed_string;
}

int compile_variable_assignment(core::Interpreter& interpreter, std::uint16_t line_number,
                                const TargetAndValue& parts, TargetKind kind) {
  auto block = std::make_unique<AssignmentArgs>();
  block->target_kind = kind;
  block->letter_index = static_cast<std::uint16_t>(parts.target[0] - 'a');
  if (is_indexed_kind(kind)) {
    block->index_text = subscript_text(parts.target, parts.target.find('('), is_string_kind(kind));
    // A string target's subscript is evaluated from its second character.
    const std::size_t subscript_start = is_string_kind(kind) ? 1 : 0;
    block->index =
        CompiledExpression(std::string_view(block->index_text)
                               .substr(std::min(subscript_start, block->index_text.size())));
  }
  if (is_string_kind(kind)) {
    std::optional<std::string> contents = literal_contents(parts.value);
    if (!contents) return interpreter.errors.report_syntax_error(line_number);
    block->value_text = std::move(*contents);
  } else {
    block->value_text = parts.value;
    block->value = CompiledExpression(block->value_text);
  }
  const auto code = is_string_kind(kind) ? core::StatementCode::string_assignment
                                         : core::StatementCode::numeric_assignment;
  interpreter.program.append_node(line_number, code);
  interpreter.program.set_tail_arguments(std::move(block));
  return 0;
}

// file$ needs a value; path$ and gmem$ take an empty one as written.
int compile_special_assignment(core::Interpreter& interpreter, std::uint16_t line_number,
                               const TargetAndValue& parts, core::StatementCode code) {
  if (code == core::StatementCode::file_assignment && parts.value.empty()) {
    return interpreter.errors.report_syntax_error(line_number);
  }
  auto block = std::make_unique<SpecialTargetArgs>();
  block->value_text = parts.value;
  interpreter.program.append_node(line_number, code);
  interpreter.program.set_tail_arguments(std::move(block));
  return 0;
}

}  // namespace

int compile_assignment(core::Interpreter& interpreter, std::uint16_t line_number,
                       std::optional<std::string> line) {
  std::string text = line.value_or("");
  if (text.substr(0, text.find('\n')).size() > assignment_line_size) {
    return interpreter.errors.report_syntax_error(line_number);
  }
  core::normalize_argument_text(text);
  const TargetAndValue parts = split_at_equals(text);
  if (const std::optional<core::StatementCode> code = special_target_code(parts.target)) {
    return compile_special_assignment(interpreter, line_number, parts, *code);
  }
  if (parts.target.empty() || !core::is_letter(parts.target[0])) {
    return interpreter.errors.report_syntax_error(line_number);
  }
  const std::optional<TargetKind> kind = target_kind(parts.target);
  if (!kind) return 0;
  return compile_variable_assignment(interpreter, line_number, parts, *kind);
}

const core::ProgramNode* run_string_assignment(core::Interpreter& interpreter) {
  const auto& args = core::arguments_of<AssignmentArgs>(*interpreter.current_node);
  interpreter.variables.set_string(target_index(interpreter, args), args.value_text);
  return interpreter.current_node->next;
}

const core::ProgramNode* run_file_assignment(core::Interpreter& interpreter) {
  const auto& args = core::arguments_of<SpecialTargetArgs>(*interpreter.current_node);
  build_file_list(interpreter, std::string_view(args.value_text).substr(0, file_list_text_length));
  return interpreter.current_node->next;
}

const core::ProgramNode* run_path_assignment(core::Interpreter& interpreter) {
  const auto& args = core::arguments_of<SpecialTargetArgs>(*interpreter.current_node);
  change_directory_with_drive(interpreter.host, args.value_text);
  return interpreter.current_node->next;
}

const core::ProgramNode* run_gmem_assignment(core::Interpreter& interpreter) {
  const auto& args = core::arguments_of<SpecialTargetArgs>(*interpreter.current_node);
  if (screen::load_picture(interpreter, args.value_text) == 0) {
    screen::pcx_decode(interpreter, interpreter.screen.pattern_buffer);
  }
  return interpreter.current_node->next;
}

}  // namespace kemu::vars
