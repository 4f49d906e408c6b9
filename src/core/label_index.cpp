// The label index, built once the script is loaded. Names compare exactly as stored
// (lowercased, without blanks, at most 16 characters), as a search of the list would.
#include "core/label_index.h"

#include <new>

#include "core/jumps.h"

namespace kemu::core {

namespace {

bool is_label_named(const ProgramNode& node, std::string_view name) {
  return node.code == StatementCode::label && node.arguments &&
         arguments_of<LabelArgs>(node).name == name;
}

const ProgramNode* search_list(const Program& program, std::string_view name) {
  for (const ProgramNode* node = program.first(); node; node = node->next) {
    if (is_label_named(*node, name)) return node;
  }
  return nullptr;
}

}  // namespace

void LabelIndex::build(const Program& program) {
  labels_.clear();
  built_at_ = program.revision();
  try {
    for (const ProgramNode* node = program.first(); node; node = node->next) {
      if (node->code != StatementCode::label || !node->arguments) continue;
      labels_.emplace(arguments_of<LabelArgs>(*node).name, node);
    }
    complete_ = true;
  } catch (const std::bad_alloc&) {
    labels_.clear();
    complete_ = false;
  }
}

const ProgramNode* LabelIndex::find(const Program& program, std::string_view name) {
  if (built_at_ != program.revision()) build(program);
  if (!complete_) return search_list(program, name);
  const auto found = labels_.find(name);
  return found == labels_.end() ? nullptr : found->second;
}

void LabelIndex::look_up(const Program& program, const LabelTarget& target) {
  target.node = find(program, target.name);
  target.resolved_at = program.revision();
}

}  // namespace kemu::core
