// The program list: one node per compiled statement, each owning its pre-parsed arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace kemu::core {

// The statement code of a node; it selects the node's handler.
enum class StatementCode : std::uint8_t {
  head = 0,
  label = 1,
  numeric_assignment = 2,
  debug = 3,
  cls = 4,
  end = 5,
  gosub = 6,
  go_to = 7,
  if_then = 8,
  reserved_9 = 9,
  locate = 10,
  print = 11,
  return_from = 12,
  reserved_13 = 13,
  wait = 14,
  pause = 15,
  file_assignment = 16,
  path_assignment = 17,
  reserved_18 = 18,
  system = 19,
  reserved_20 = 20,
  child = 21,
  write = 22,
  read = 23,
  text = 24,
  defm = 25,
  putmode = 26,
  play = 27,
  music = 28,
  string_assignment = 29,
  pset = 30,
  line = 31,
  reserved_32 = 32,
  for_loop = 33,
  next = 34,
  gmem_assignment = 35,
  pattern = 36,
  box = 37,
};

constexpr int statement_code_count = 38;

// What a compile routine parsed out of its line; each statement derives its own block.
struct ArgumentBlock {
  virtual ~ArgumentBlock() = default;
};

struct Interpreter;
struct ProgramNode;

// Runs the current node and gives the node to run next, or null to end the run.
using Handler = const ProgramNode* (*)(Interpreter&);

struct ProgramNode {
  std::uint16_t line_number = 0;
  std::unique_ptr<ArgumentBlock> arguments;
  StatementCode code = StatementCode::head;
  ProgramNode* next = nullptr;
  // The code's handler from the handler table, taken when the node is made so that running
  // a statement is one call.
  Handler handler = nullptr;
  // The node's place in the list, and so in the program's instructions.
  std::uint32_t index = 0;
};

// How the executor runs a node, chosen once the program is complete (core/fast_forms.h).
// The forms loops are made of run from the instruction's own operands, without a call and
// without reaching the host; the statements the executor runs inline have a form each;
// `handler` calls the node's handler.
enum class FastForm : std::uint8_t {
  handler,
  label,
  // target variable = source variable + constant; target variable = constant
  assign_sum,
  assign_constant,
  // assign_sum and the fast if after it, as one: the if's comparison is `comparison`, of
  // compared variable with limit
  assign_sum_then_compare,
  // if source variable OP constant then target, one form per operator
  jump_if_less,
  jump_if_less_or_equal,
  jump_if_equal,
  jump_if_not_equal,
  jump_if_greater_or_equal,
  jump_if_greater,
  // goto target, and an if whose comparison always holds
  jump,
  // gosub target, and return
  gosub_to,
  return_to,
  // for with a constant step (constant) and limit, and a next that steps such a loop (its
  // target) from them when it is the innermost; a next of another loop runs its routine
  for_constant_bounds,
  next_step,
  // the end of the program, after its last statement
  end_of_program,
  // the statements run inline through their own routines
  numeric_assignment,
  if_then,
  go_to,
  gosub,
  return_from,
  for_loop,
  next,
};

constexpr std::size_t fast_form_count = static_cast<std::size_t>(FastForm::next) + 1;

struct ProgramNode;

// A node as the executor runs it. A program's instructions lie in one array in the order of
// its list, so the statement after one is the next element, and a jump's target is the
// label's own instruction.
struct Instruction {
  FastForm form = FastForm::handler;
  FastForm comparison = FastForm::handler;
  std::int16_t target_variable = 0;
  std::int16_t source_variable = 0;
  std::int16_t compared_variable = 0;
  // A loop's constant limit (its constant step is `constant`), a compared constant.
  std::int16_t limit = 0;
  std::int32_t constant = 0;
  const Instruction* target = nullptr;
  const ProgramNode* node = nullptr;
};

// The block a node's compile routine stored, as the statement's own type.
template <class Block>
const Block& arguments_of(const ProgramNode& node) {
  return static_cast<const Block&>(*node.arguments);
}

// The list of one compiled script. The head node is never run; its successor is the
// first statement. Nodes never move once linked, so jumps and stacks may point at them.
class Program {
 public:
  Program() = default;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Starts a new, empty list (the nodes of the previous one are released).
  void start();
  // Changes with every change of the list, so what was looked up in it can tell it is stale.
  std::uint64_t revision() const { return revision_; }
  // Appends a node for the line with the code; it becomes the tail.
  void append_node(std::uint16_t line_number, StatementCode code);
  // Takes the newest node off the list again (a line that failed to compile).
  void remove_tail();
  // The block of the newest node, stored by its compile routine.
  void set_tail_arguments(std::unique_ptr<ArgumentBlock> block) {
    tail_->arguments = std::move(block);
    ++revision_;
  }
  void drop_arguments() {
    tail_->arguments.reset();
    ++revision_;
  }

  const ProgramNode* first() const { return head_.next; }
  // Every node, in order, and its instruction beside it, for the executor's pass that chooses
  // the forms of a complete list; one more instruction, after the last node's, ends the
  // program (there are none while the list is empty).
  std::deque<ProgramNode>& nodes() { return nodes_; }
  std::vector<Instruction>& instructions() { return instructions_; }
  const ProgramNode* tail() const { return tail_; }
  std::size_t size() const { return nodes_.size(); }

 private:
  ProgramNode head_;
  std::deque<ProgramNode> nodes_;
  std::vector<Instruction> instructions_;
  ProgramNode* tail_ = &head_;
  std::uint64_t revision_ = 1;
};

}  // namespace kemu::core
