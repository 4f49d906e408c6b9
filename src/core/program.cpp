// The program list: appending and removing nodes while a script compiles.
#include "core/program.h"

#include "core/statement_table.h"

namespace kemu::core {

void Program::start() {
  nodes_.clear();
  instructions_.clear();
  head_.next = nullptr;
  tail_ = &head_;
  ++revision_;
}

// The instruction first (with the one that ends the program, for the first node): when
// there is no memory for the node, it is taken back, and the list stays as it was.
void Program::append_node(std::uint16_t line_number, StatementCode code) {
  if (instructions_.empty()) instructions_.emplace_back();
  instructions_.emplace_back();
  try {
    nodes_.emplace_back();
  } catch (...) {
    instructions_.pop_back();
    throw;
  }
  ProgramNode& node = nodes_.back();
  node.index = static_cast<std::uint32_t>(nodes_.size() - 1);
  instructions_[node.index].node = &node;
  node.line_number = line_number;
  node.code = code;
  node.handler = handler_or_skip(code);
  tail_->next = &node;
  tail_ = &node;
  ++revision_;
}

void Program::remove_tail() {
  if (nodes_.empty()) return;
  nodes_.pop_back();
  instructions_.pop_back();
  tail_ = nodes_.empty() ? &head_ : &nodes_.back();
  tail_->next = nullptr;
  ++revision_;
}

}  // namespace kemu::core
