// The stack of pending gosub calls, newest first; it points into the program list.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "core/program.h"

namespace kemu::core {

// The palmtop's memory bounded the pending calls; this bound stands in for it, so that a
// runaway recursion fails like an exhausted memory instead of exhausting the host's.
constexpr std::size_t max_pending_gosubs = 1'048'576;

class ReturnStack {
 public:
  // False when no entry can be added: the bound is reached or no memory is left.
  bool push(const ProgramNode* gosub_node) {
    if (entries_.size() >= max_pending_gosubs) return false;
    try {
      entries_.push_back(gosub_node);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  // The newest gosub node, or null when no gosub is pending.
  const ProgramNode* pop() {
    if (entries_.empty()) return nullptr;
    const ProgramNode* node = entries_.back();
    entries_.pop_back();
    return node;
  }
  void clear() { entries_.clear(); }
  bool empty() const { return entries_.empty(); }

 private:
  std::vector<const ProgramNode*> entries_;
};

}  // namespace kemu::core
