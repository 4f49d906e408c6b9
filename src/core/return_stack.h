// The stack of pending gosub calls, newest first; it points at their gosub statements'
// instructions, so that a return goes on with the instruction after one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

#include "core/program.h"

namespace kemu::core {

constexpr std::size_t max_pending_gosubs = 1'048'576;

// The entries live in a block that doubles when it is full, up to the bound, so that a push
// into room already there is one comparison and a store.
class ReturnStack {
 public:
  // False when no entry can be added: the bound is reached or no memory is left.
  bool push(const Instruction* gosub) {
    if (top_ == end_ && !grow()) return false;
    *top_++ = gosub;
    return true;
  }
  // The newest gosub's instruction, or null when no gosub is pending.
  const Instruction* pop() { return top_ == entries_.get() ? nullptr : *--top_; }
  void clear() { top_ = entries_.get(); }
  bool empty() const { return top_ == entries_.get(); }

  // The room there is, for the executor, which keeps the top in a register while it runs
  // statements that do nothing else with the stack, and sets it back before anything else
  // may: the first entry, the top (one past the newest) and the end of the room.
  struct Room {
    const Instruction** first;
    const Instruction** top;
    const Instruction** end;
  };
  Room room() const { return {entries_.get(), top_, end_}; }
  void set_top(const Instruction** top) { top_ = top; }

 private:
  bool grow() {
    const std::size_t count = static_cast<std::size_t>(end_ - entries_.get());
    if (count >= max_pending_gosubs) return false;
    const std::size_t capacity = count == 0 ? 64 : std::min(2 * count, max_pending_gosubs);
    std::unique_ptr<const Instruction*[]> block(new (std::nothrow) const Instruction*[capacity]);
    if (!block) return false;
    std::copy(entries_.get(), top_, block.get());
    entries_ = std::move(block);
    top_ = entries_.get() + count;
    end_ = entries_.get() + capacity;
    return true;
  }

  std::unique_ptr<const Instruction*[]> entries_;
  const Instruction** top_ = nullptr;
  const Instruction** end_ = nullptr;
};

}  // namespace kemu::core
