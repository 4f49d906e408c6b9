// The one table of statements: keyword, statement code, compile routine and handler.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/interpreter.h"
#include "core/program.h"

namespace kemu::core {

struct Interpreter;

// Parses the rest of a line (absent when nothing follows the keyword) into the block of
// the newest node; returns 0, or -1 after reporting the error.
using CompileRoutine = int (*)(Interpreter&, std::uint16_t line_number,
                               std::optional<std::string> text);

struct StatementRow {
  std::string_view keyword;  // empty for statements that no keyword starts
  StatementCode code;
  CompileRoutine compile;
  Handler handler;
};

std::span<const StatementRow> statement_rows();
// The row of a keyword, compared with the whole first word (already lowercased).
const StatementRow* find_keyword(std::string_view first_word);
// The keyword that starts a statement of the code: "gmem$" and the like for the special
// assignments, "" for a code no keyword starts.
std::string_view keyword_of(StatementCode code);
// The handlers by statement code; null for a code that has none.
extern const std::array<Handler, statement_code_count> handler_table;

// The handler of a code, or null for a code that has none.
inline Handler handler_for(StatementCode code) {
  const auto index = static_cast<std::size_t>(code);
  return index < handler_table.size() ? handler_table[index] : nullptr;
}

// The handler of the codes that do nothing: the run goes on with the next node.
inline const ProgramNode* run_no_operation(Interpreter& interpreter) {
  return interpreter.current_node->next;
}

// The handler a node of the code runs: a code without a handler (no statement produces one)
// is skipped like a no-op.
inline Handler handler_or_skip(StatementCode code) {
  const Handler handler = handler_for(code);
  return handler ? handler : run_no_operation;
}

}  // namespace kemu::core
