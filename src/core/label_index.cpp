// The label index, built once the script is loaded. Names compare exactly as stored
// (lowercased, without blanks, at most 16 characters), as a search of the list would.
#include "core/label_index.h"

#include "core/jumps.h"

namespace kemu::core {

void LabelIndex::build(const Program& program) {
  labels_.clear();
  for (const ProgramNode* node = program.first(); node; node = node->next) {
    if (node->code != StatementCode::label || !node->arguments) continue;
    labels_.emplace(arguments_of<LabelArgs>(*node).name, node);
  }
  built_at_ = program.revision();
}

const ProgramNode* LabelIndex::find(const Program& program, std::string_view name) {
  if (built_at_ != program.revision()) build(program);
  const auto found = labels_.find(std::string(name));
  return found == labels_.end() ? nullptr : found->second;
}

void LabelIndex::look_up(const Program& program, const LabelTarget& target) {
  target.node = find(program, target.name);
  target.resolved_at = program.revision();
}

}  // namespace kemu::core
