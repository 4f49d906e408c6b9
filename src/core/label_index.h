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
  // Indexes the program's labels: a name defined twice keeps its first definition.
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

  std::unordered_map<std::string, const ProgramNode*> labels_;
  std::uint64_t built_at_ = 0;
};

}  // namespace kemu::core
