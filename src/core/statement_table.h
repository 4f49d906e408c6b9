// The one table of statements: keyword, statement code, compile routine and handler.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/program.h"

namespace kemu::core {

struct Interpreter;

// Parses the rest of a line (absent when nothing follows the keyword) into the block of
// the newest node; returns 0, or -1 after reporting the error.
using CompileRoutine = int (*)(Interpreter&, std::uint16_t line_number,
                               std::optional<std::string> text);
// Runs the current node and gives the node to run next, or null to end the run.
using Handler = const ProgramNode* (*)(Interpreter&);

struct StatementRow {
  std::string_view keyword;  // empty for statements that no keyword starts
  StatementCode code;
  CompileRoutine compile;
  Handler handler;
};

std::span<const StatementRow> statement_rows();
// The row of a keyword, compared with the whole first word (already lowercased).
const StatementRow* find_keyword(std::string_view first_word);
// The handler of a code, or null for a code that has none.
Handler handler_for(StatementCode code);

// The handler of the codes that do nothing: the run goes on with the next node.
const ProgramNode* run_no_operation(Interpreter& interpreter);

}  // namespace kemu::core
