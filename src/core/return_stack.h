// The stack of pending gosub calls, newest first; it points into the program list.
#pragma once

#include <vector>

#include "core/program.h"

namespace kemu::core {

class ReturnStack {
 public:
  void push(const ProgramNode* gosub_node) { entries_.push_back(gosub_node); }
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
