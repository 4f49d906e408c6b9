// The execution traces of --trace and --trace-jumps: a line for each statement run (or each
// jump) with the host-clock time it started at, its place, its text and the variables it
// changed. A run without a trace never comes here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/program.h"
#include "platform/host.h"

namespace kemu::vars {
class VariableStore;
}

namespace kemu::core {

struct Interpreter;

class ExecutionTrace {
 public:
  explicit ExecutionTrace(platform::TraceRequest request) : request_(request) {}

  // A new script is being compiled: its lines are kept as they are read, for the trace.
  void start_script() { lines_.clear(); }
  void remember_line(std::uint16_t line_number, std::string_view text);

  // Runs one statement, as the executor would, and writes its lines.
  const ProgramNode* run_statement(Interpreter& interpreter, const ProgramNode* node);

 private:
  struct Snapshot {
    std::vector<std::int16_t> numeric;
    std::vector<std::string> strings;  // only for the statements that change strings
  };

  void take_snapshot(const vars::VariableStore& variables, const ProgramNode& node);
  // The changes since the snapshot, each " name=old->new".
  std::string changes(const vars::VariableStore& variables, const ProgramNode& node) const;
  void write(Interpreter& interpreter, const ProgramNode& node, std::int64_t start_us, bool jumped);

  platform::TraceRequest request_;
  std::vector<std::string> lines_;
  Snapshot before_;
};

// Whether the statement's code can be a jump: goto, gosub, return, if, next.
bool may_jump(StatementCode code);

}  // namespace kemu::core
