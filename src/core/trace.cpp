// The execution traces.
#include "core/trace.h"

#include <algorithm>
#include <cstdio>

#include "core/if_statement.h"
#include "core/interpreter.h"
#include "vars/assignment.h"
#include "vars/variable_store.h"

namespace kemu::core {

namespace {

constexpr std::string_view white_space = " \t\n\v\f\r";

// Decides both whether take_snapshot copies the strings and whether changes() compares them. A
// code missing here has its string changes left out of the trace.
bool changes_strings(StatementCode code) {
  return code == StatementCode::string_assignment || code == StatementCode::defm;
}

// The target of an indexed assignment, which names the variable it changed as the script
// wrote it: a(2), z$(1).
const vars::AssignmentArgs* indexed_target(const ProgramNode& node, StatementCode code) {
  // The code is checked before the arguments are read, because arguments_of takes the block as
  // AssignmentArgs and other statements carry other blocks.
  if (node.code != code) return nullptr;
  const auto& args = arguments_of<vars::AssignmentArgs>(node);
  return vars::is_indexed_kind(args.target_kind) ? &args : nullptr;
}

// Turns a slot index into a script name. The statement's own indexed form comes first, then the
// plain letter, then the form for slots beyond the letters.
std::string variable_name(std::size_t index, const ProgramNode& node, bool string) {
  const std::string suffix = string ? "$" : "";
  const StatementCode code =
      string ? StatementCode::string_assignment : StatementCode::numeric_assignment;
  if (const vars::AssignmentArgs* target = indexed_target(node, code)) {
    // The subscript counts from the letter's own slot: for z$(1) the letter index is 25 and the
    // changed slot 26, which gives 1. The narrowing to 16 bits turns a slot below the letter into
    // a negative subscript: slot 23 seen from z gives -2.
    const auto subscript = static_cast<std::int16_t>(index - target->letter_index);
    return std::string(1, static_cast<char>('a' + target->letter_index)) + suffix + "(" +
           std::to_string(subscript) + ")";
  }
  if (index < vars::letter_variable_count)
    return std::string(1, static_cast<char>('a' + index)) + suffix;
  // Strings beyond the letters are counted from a$, so the index stays whole, while numeric ones
  // are counted from the first slot after the letters, which is @(0).
  if (string) return "a$(" + std::to_string(index) + ")";
  return "@(" + std::to_string(index - vars::letter_variable_count) + ")";
}

// The quotes make an empty value and trailing blanks visible in the trace, as in a$=""->"x ".
std::string quoted(std::string_view text) {
  std::string result(1, '"');
  result += text;
  result += '"';
  return result;
}

// Copies the value of every slot, letters first and extras after them, so that the old values
// survive the statement that overwrites them.
std::vector<std::string> string_values(const vars::VariableStore& variables) {
  std::vector<std::string> values;
  const int count = vars::letter_variable_count + variables.extra_count();
  for (int index = 0; index < count; ++index)
    values.emplace_back(variables.string_slot(static_cast<std::int16_t>(index)));
  return values;
}

// Microseconds shown as milliseconds with three decimals: 1234567 becomes "1234.567", and 5
// becomes "0.005" thanks to the zero padding.
std::string time_text(std::int64_t at_us) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(at_us / 1000),
                static_cast<long long>(at_us % 1000));
  return text;
}

// Runs the statement; `jumped` tells whether it went elsewhere than on: goto, gosub and
// return always do, if when its condition held, next when it loops back.
const ProgramNode* run_noting_jump(Interpreter& interpreter, const ProgramNode* node,
                                   bool& jumped) {
  switch (node->code) {
    case StatementCode::if_then:
      // The handler is bypassed here, since its result alone would not tell a jump to the very
      // next node from a condition that failed. The condition is evaluated once and its result
      // picks the way on.
      jumped = if_condition_holds(interpreter, *node);
      return jumped ? if_jump(interpreter, *node) : node->next;
    case StatementCode::next: {
      const ProgramNode* following = node->handler(interpreter);
      // A finished loop goes on with node->next, and a null result has no node to go to; neither
      // counts as a jump.
      jumped = following && following != node->next;
      return following;
    }
    default:
      // Of the codes that reach this branch, only goto, gosub and return pass may_jump, as if and
      // next have their own cases.
      jumped = may_jump(node->code);
      return node->handler(interpreter);
  }
}

}  // namespace

bool may_jump(StatementCode code) {
  return code == StatementCode::go_to || code == StatementCode::gosub ||
         code == StatementCode::return_from || code == StatementCode::if_then ||
         code == StatementCode::next;
}

void ExecutionTrace::remember_line(std::uint16_t line_number, std::string_view text) {
  // Lines are indexed directly by number, so the vector grows to line_number + 1 entries and
  // numbers never remembered hold empty text.
  if (lines_.size() <= line_number) lines_.resize(line_number + std::size_t{1});
  // Trailing white space, line end included, is cut so that the changes follow on the same trace
  // line; indentation stays. A blank line gives npos and is kept as empty text.
  const std::size_t end = text.find_last_not_of(white_space);
  lines_[line_number] = std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

const ProgramNode* ExecutionTrace::run_statement(Interpreter& interpreter,
                                                 const ProgramNode* node) {
  // With only jumps requested, statements that cannot jump skip the snapshot and run directly.
  const bool traced = request_.statements || (request_.jumps && may_jump(node->code));
  if (!traced) return node->handler(interpreter);
  // Time and snapshot are both taken before the statement runs, so a statement that takes long
  // still shows its start, and its old values are there to compare with.
  const std::int64_t start_us = interpreter.host.elapsed_us();
  take_snapshot(interpreter.variables, *node);
  bool jumped = false;
  const ProgramNode* following = nullptr;
  try {
    following = run_noting_jump(interpreter, node, jumped);
  } catch (...) {
    // The statement ends the program (a division by zero): its line still goes out.
    write(interpreter, *node, start_us, false);
    // Passed on unchanged, so the program ends just as it would without a trace. The line above
    // was written with `jumped` false and so reaches only the statements trace.
    throw;
  }
  write(interpreter, *node, start_us, jumped);
  return following;
}

void ExecutionTrace::take_snapshot(const vars::VariableStore& variables, const ProgramNode& node) {
  const vars::VariableStore::NumericView view = variables.numeric_view();
  before_.numeric.assign(view.words, view.words + view.count);
  // Cleared for every statement, so that strings of an earlier snapshot do not linger when this
  // one takes none.
  before_.strings.clear();
  if (changes_strings(node.code)) before_.strings = string_values(variables);
}

std::string ExecutionTrace::changes(const vars::VariableStore& variables,
                                    const ProgramNode& node) const {
  std::string text;
  const vars::VariableStore::NumericView view = variables.numeric_view();
  // The statement may alter the number of slots, so only those present both before and after are
  // compared.
  const std::size_t numeric_count = std::min<std::size_t>(view.count, before_.numeric.size());
  for (std::size_t index = 0; index < numeric_count; ++index) {
    if (view.words[index] == before_.numeric[index]) continue;
    text += ' ';
    text += variable_name(index, node, false) + "=" + std::to_string(before_.numeric[index]) +
            "->" + std::to_string(view.words[index]);
  }
  if (!changes_strings(node.code)) return text;
  const std::vector<std::string> after = string_values(variables);
  const std::size_t string_count = std::min(after.size(), before_.strings.size());
  for (std::size_t index = 0; index < string_count; ++index) {
    if (after[index] == before_.strings[index]) continue;
    text += ' ';
    text += variable_name(index, node, true) + "=" + quoted(before_.strings[index]) + "->" +
            quoted(after[index]);
  }
  return text;
}

void ExecutionTrace::write(Interpreter& interpreter, const ProgramNode& node, std::int64_t start_us,
                           bool jumped) {
  // A line number beyond those remembered gives empty source text instead of reading past the
  // vector.
  const std::string_view source =
      node.line_number < lines_.size() ? std::string_view(lines_[node.line_number]) : "";
  // A finished line looks like "1234.567 name:12 a=a+1 a=1->2", where `name` is what script_name()
  // returns.
  const std::string line = time_text(start_us) + " " + interpreter.errors.script_name() + ":" +
                           std::to_string(node.line_number) + " " + std::string(source) +
                           changes(interpreter.variables, node) + "\n";
  if (request_.statements) interpreter.host.write_trace(platform::TraceKind::statements, line);
  // A jump that was not taken is dropped here, and with both traces requested a taken one goes to
  // both.
  if (request_.jumps && jumped) interpreter.host.write_trace(platform::TraceKind::jumps, line);
}

}  // namespace kemu::core
