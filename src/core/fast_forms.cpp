// Fast forms for the nodes of a complete program.
#include "core/fast_forms.h"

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

FastForm choose_assignment(ProgramNode& node) {
  const auto& args = arguments_of<vars::AssignmentArgs>(node);
  if (args.target_kind != vars::TargetKind::plain_numeric) return FastForm::numeric_assignment;
  node.operands.target_variable = static_cast<std::int16_t>(args.letter_index);
  node.operands.constant = args.value.constant();
  if (args.value.is_constant()) return FastForm::assign_constant;
  if (!args.value.is_variable_plus_constant()) return FastForm::numeric_assignment;
  node.operands.source_variable = args.value.variable();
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

// The label node of a jump's target, or null when the program has none (the jump reports
// that when it runs).
const ProgramNode* resolve(Interpreter& interpreter, const LabelTarget& target) {
  return interpreter.labels.resolve(interpreter.program, target);
}

// "if v OP c then label", with the label there: compares and jumps without evaluating.
FastForm choose_if(Interpreter& interpreter, ProgramNode& node) {
  const auto& args = arguments_of<IfArgs>(node);
  const CompiledCondition& condition = args.compiled_condition;
  if (!condition.single_comparison || !condition.left_operand.is_variable_plus_constant() ||
      condition.left_operand.constant() != 0 || !condition.right_operand.is_constant())
    return FastForm::if_then;
  node.operands.target = resolve(interpreter, args.target);
  if (!node.operands.target) return FastForm::if_then;
  node.operands.source_variable = condition.left_operand.variable();
  node.operands.constant = condition.right_operand.constant();
  return comparison_form(condition.outcome_mask);
}

FastForm choose_jump(Interpreter& interpreter, ProgramNode& node, FastForm resolved,
                     FastForm unresolved) {
  node.operands.target = resolve(interpreter, arguments_of<JumpArgs>(node).target);
  return node.operands.target ? resolved : unresolved;
}

// The loop variable, and a constant step and limit when the for has them.
FastForm choose_for(ProgramNode& node) {
  const auto& args = arguments_of<ForArgs>(node);
  node.operands.target_variable = args.variable;
  if (!args.compiled_step.is_constant() || !args.compiled_limit.is_constant())
    return FastForm::for_loop;
  node.operands.constant = vars::low_16_bits(args.compiled_step.constant());
  node.operands.limit = vars::low_16_bits(args.compiled_limit.constant());
  return FastForm::for_constant_bounds;
}

FastForm choose_next(ProgramNode& node) {
  node.operands.target_variable = arguments_of<NextArgs>(node).variable;
  return FastForm::next_step;
}

FastForm choose_fast_form(Interpreter& interpreter, ProgramNode& node) {
  switch (node.code) {
    case StatementCode::numeric_assignment:
      return choose_assignment(node);
    case StatementCode::if_then:
      return choose_if(interpreter, node);
    case StatementCode::go_to:
      return choose_jump(interpreter, node, FastForm::jump, FastForm::go_to);
    case StatementCode::gosub:
      return choose_jump(interpreter, node, FastForm::gosub_to, FastForm::gosub);
    case StatementCode::for_loop:
      return choose_for(node);
    case StatementCode::next:
      return choose_next(node);
    default:
      return routine_form(node);
  }
}

// A label does nothing; a statement without arguments runs its routine.
FastForm choose_form(Interpreter& interpreter, ProgramNode& node, FormChoice choice) {
  if (choice == FormChoice::routines_only) return routine_form(node);
  if (node.code == StatementCode::label) return FastForm::label;
  if (node.code == StatementCode::return_from) return FastForm::return_to;
  return node.arguments ? choose_fast_form(interpreter, node) : routine_form(node);
}

}  // namespace

void choose_fast_forms(Interpreter& interpreter, FormChoice choice) {
  for (ProgramNode& node : interpreter.program.nodes()) {
    node.operands = {};
    node.fast = choose_form(interpreter, node, choice);
  }
}

}  // namespace kemu::core
