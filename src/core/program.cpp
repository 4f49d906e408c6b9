// The program list: appending and removing nodes while a script compiles.
#include "core/program.h"

#include "core/statement_table.h"

namespace kemu::core {

void Program::start() {
  nodes_.clear();
  head_.next = nullptr;
  tail_ = &head_;
  ++revision_;
}

void Program::append_node(std::uint16_t line_number, StatementCode code) {
  ProgramNode& node = nodes_.emplace_back();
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
  tail_ = nodes_.empty() ? &head_ : &nodes_.back();
  tail_->next = nullptr;
  ++revision_;
}

}  // namespace kemu::core
