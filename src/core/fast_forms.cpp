// Fast forms for the nodes of a complete program.
#include "core/fast_forms.h"

#include <array>

#include "core/for_next.h"
#include "core/if_statement.h"
#include "core/jumps.h"
#include "vars/assignment.h"

namespace kemu::core {

namespace {

// The form that runs the statement's own routine.
FastForm routine_form(const ProgramNode& node) {
  switch (node.code) {
    case StatementCode::numeric_assignment:
      return FastForm::numeric_assignment;
    case StatementCode::if_then:
      return FastForm::if_then;
    case StatementCode::go_to:
      return FastForm::go_to;
    case StatementCode::gosub:
      return FastForm::gosub;
    case StatementCode::return_from:
      return FastForm::return_from;
    case StatementCode::for_loop:
      return FastForm::for_loop;
    case StatementCode::next:
      return FastForm::next;
    default:
      return FastForm::handler;
  }
}

FastForm choose_assignment(const ProgramNode& node, Instruction& instruction) {
  const auto& args = arguments_of<vars::AssignmentArgs>(node);
  if (args.target_kind != vars::TargetKind::plain_numeric) return FastForm::numeric_assignment;
  instruction.target_variable = static_cast<std::int16_t>(args.letter_index);
  instruction.constant = args.value.constant();
  if (args.value.is_constant()) return FastForm::assign_constant;
  if (!args.value.is_variable_plus_constant()) return FastForm::numeric_assignment;
  instruction.source_variable = args.value.variable();
  return FastForm::assign_sum;
}

// The form of a comparison by the outcomes (bits for less, equal, greater) it holds for; an
// if that never holds does nothing but go on.
FastForm comparison_form(std::uint8_t outcome_mask) {
  switch (outcome_mask) {
    case 0b001:
      return FastForm::jump_if_less;
    case 0b011:
      return FastForm::jump_if_less_or_equal;
    case 0b010:
      return FastForm::jump_if_equal;
    case 0b101:
      return FastForm::jump_if_not_equal;
    case 0b110:
      return FastForm::jump_if_greater_or_equal;
    case 0b100:
      return FastForm::jump_if_greater;
    case 0b111:
      return FastForm::jump;
    default:
      return FastForm::label;
  }
}

// The instruction of a jump's label, or null when the program has none (the jump reports
// that when it runs).
const Instruction* resolve(Interpreter& interpreter, const LabelTarget& target) {
  const ProgramNode* label = interpreter.labels.resolve(interpreter.program, target);
  return label ? &interpreter.program.instructions()[label->index] : nullptr;
}

// "if v OP c then label", with the label there: compares and jumps without evaluating.
FastForm choose_if(Interpreter& interpreter, const ProgramNode& node, Instruction& instruction) {
  const auto& args = arguments_of<IfArgs>(node);
  const CompiledCondition& condition = args.compiled_condition;
  if (!condition.single_comparison || !condition.left_operand.is_variable_plus_constant() ||
      condition.left_operand.constant() != 0 || !condition.right_operand.is_constant())
    return FastForm::if_then;
  instruction.target = resolve(interpreter, args.target);
  if (!instruction.target) return FastForm::if_then;
  instruction.source_variable = condition.left_operand.variable();
  instruction.constant = condition.right_operand.constant();
  return comparison_form(condition.outcome_mask);
}

FastForm choose_jump(Interpreter& interpreter, const ProgramNode& node, Instruction& instruction,
                     FastForm resolved, FastForm unresolved) {
  instruction.target = resolve(interpreter, arguments_of<JumpArgs>(node).target);
  return instruction.target ? resolved : unresolved;
}

// The loop variable, and a constant step and limit when the for has them.
FastForm choose_for(const ProgramNode& node, Instruction& instruction) {
  const auto& args = arguments_of<ForArgs>(node);
  instruction.target_variable = args.variable;
  if (!args.compiled_step.is_constant() || !args.compiled_limit.is_constant())
    return FastForm::for_loop;
  instruction.constant = vars::low_16_bits(args.compiled_step.constant());
  instruction.limit = vars::low_16_bits(args.compiled_limit.constant());
  return FastForm::for_constant_bounds;
}

FastForm choose_next(const ProgramNode& node, Instruction& instruction) {
  instruction.target_variable = arguments_of<NextArgs>(node).variable;
  return FastForm::next_step;
}

FastForm choose_fast_form(Interpreter& interpreter, const ProgramNode& node,
                          Instruction& instruction) {
  switch (node.code) {
    case StatementCode::numeric_assignment:
      return choose_assignment(node, instruction);
    case StatementCode::if_then:
      return choose_if(interpreter, node, instruction);
    case StatementCode::go_to:
      return choose_jump(interpreter, node, instruction, FastForm::jump, FastForm::go_to);
    case StatementCode::gosub:
      return choose_jump(interpreter, node, instruction, FastForm::gosub_to, FastForm::gosub);
    case StatementCode::for_loop:
      return choose_for(node, instruction);
    case StatementCode::next:
      return choose_next(node, instruction);
    default:
      return routine_form(node);
  }
}

// A label does nothing; a statement without arguments runs its routine.
FastForm choose_form(Interpreter& interpreter, const ProgramNode& node, Instruction& instruction,
                     FormChoice choice) {
  if (choice == FormChoice::routines_only) return routine_form(node);
  if (node.code == StatementCode::label) return FastForm::label;
  if (node.code == StatementCode::return_from) return FastForm::return_to;
  return node.arguments ? choose_fast_form(interpreter, node, instruction) : routine_form(node);
}

bool is_fast_comparison(FastForm form) {
  return form >= FastForm::jump_if_less && form <= FastForm::jump_if_greater;
}

// "v=w+c" followed by "if x OP c then label": both in one instruction, which still counts
// the if's poll. The if's own instruction stays, for when no quiet poll is left for it.
void fuse_sum_and_comparison(Instruction& sum, const Instruction& comparison) {
  if (sum.form != FastForm::assign_sum || !is_fast_comparison(comparison.form)) return;
  sum.form = FastForm::assign_sum_then_compare;
  sum.comparison = comparison.form;
  sum.compared_variable = comparison.source_variable;
  sum.limit = static_cast<std::int16_t>(comparison.constant);
  sum.target = comparison.target;
}

// Points each fast next at the loop it most likely steps, the nearest for above it of the
// variable it names (of any variable when it names none), so that at run time one comparison
// with the innermost loop tells; a next without such a loop runs its routine.
void expect_loops_of_nexts(std::vector<Instruction>& instructions) {
  constexpr std::size_t letters = 26;
  std::array<const Instruction*, letters> last_for_of{};
  const Instruction* last_for = nullptr;
  for (Instruction& instruction : instructions) {
    const auto variable = static_cast<std::size_t>(instruction.target_variable);
    if (instruction.form == FastForm::for_constant_bounds ||
        instruction.form == FastForm::for_loop) {
      last_for = &instruction;
      if (variable < letters) last_for_of[variable] = &instruction;
    }
    if (instruction.form != FastForm::next_step) continue;
    const Instruction* loop = instruction.target_variable == -1 ? last_for
                              : variable < letters              ? last_for_of[variable]
                                                                : nullptr;
    if (loop && loop->form == FastForm::for_constant_bounds)
      instruction.target = loop;
    else
      instruction.form = FastForm::next;
  }
}

}  // namespace

void choose_fast_forms(Interpreter& interpreter, FormChoice choice) {
  std::vector<Instruction>& instructions = interpreter.program.instructions();
  std::size_t index = 0;
  for (const ProgramNode& node : interpreter.program.nodes()) {
    Instruction& instruction = instructions[index++];
    instruction = {};
    instruction.node = &node;
    instruction.form = choose_form(interpreter, node, instruction, choice);
  }
  if (instructions.empty()) return;
  instructions.back() = {};
  instructions.back().form = FastForm::end_of_program;
  for (std::size_t i = 0; i + 2 < instructions.size(); ++i)
    fuse_sum_and_comparison(instructions[i], instructions[i + 1]);
  expect_loops_of_nexts(instructions);
}

}  // namespace kemu::core
