// The stack of active for loops, innermost on top; it points at their for nodes.
#pragma once

#include <array>
#include <cstddef>

#include "core/program.h"

namespace kemu::core {

constexpr std::size_t loop_stack_slots = 8;

class LoopStack {
 public:
  // False when all slots are in use (nothing is pushed).
  bool push(const ProgramNode* for_node) {
    if (count_ == slots_.size()) return false;
    slots_[count_++] = for_node;
    return true;
  }
  // The innermost for node, or null when no loop is active.
  const ProgramNode* pop() { return count_ == 0 ? nullptr : slots_[--count_]; }
  // The innermost for node, left on the stack; null when no loop is active.
  const ProgramNode* top() const { return count_ == 0 ? nullptr : slots_[count_ - 1]; }
  void clear() { count_ = 0; }

 private:
  std::array<const ProgramNode*, loop_stack_slots> slots_{};
  std::size_t count_ = 0;
};

}  // namespace kemu::core
