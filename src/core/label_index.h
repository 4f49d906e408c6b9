// The labels of the compiled program by name, so that a jump finds its label without
// walking the list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/program.h"

namespace kemu::core {

// A jump's label name, and the label node it named when the program last looked the same.
struct LabelTarget {
  std::string name;
  mutable const ProgramNode* node = nullptr;
  mutable std::uint64_t resolved_at = 0;  // the program's revision then; 0: never resolved
};

class LabelIndex {
 public:
  // Indexes the program's labels: a name defined twice keeps its first definition. Without
  // memory for the index, lookups walk the list instead, with the same results.
  void build(const Program& program);
  // The label node of that name, or null; built anew first when the program has changed.
  const ProgramNode* find(const Program& program, std::string_view name);
  // The target's label node, or null, looked up again only when the program has changed.
  const ProgramNode* resolve(const Program& program, const LabelTarget& target) {
    if (target.resolved_at != program.revision()) look_up(program, target);
    return target.node;
  }

 private:
  void look_up(const Program& program, const LabelTarget& target);

  // Looks names up without making strings of them, so a jump needs no memory.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>{}(name);
    }
  };

  std::unordered_map<std::string, const ProgramNode*, NameHash, std::equal_to<>> labels_;
  std::uint64_t built_at_ = 0;
  bool complete_ = false;
};

}  // namespace kemu::core
