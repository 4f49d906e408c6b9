// Runs one script with the executor's fast forms and with every statement through its own
// routine, each on a fresh interpreter, and tells whether the two runs agree: the same
// calls of the host in the same order, the same variables, the same end, and on the virtual
// clock the same time gone by. Shared by the unit test of the fast forms and the line
// compiler's fuzz target.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/executor.h"
#include "core/interpreter.h"
#include "core/loader.h"
#include "core/process_exit.h"
#include "expression_differential.h"
#include "platform/headless_host.h"
#include "platform/keys/key_script.h"

namespace kemu::testing {

// The recording host, with a Ctrl-Break raised at a given poll so that endless loops end.
class BoundedRecordingHost : public RecordingHost {
 public:
  explicit BoundedRecordingHost(int polls_before_break) : polls_left_(polls_before_break) {}
  bool break_flag() override {
    RecordingHost::break_flag();
    return --polls_left_ < 0;
  }

 private:
  int polls_left_;
};

struct ScriptOutcome {
  int status = 0;
  std::optional<int> exit_status;
  std::vector<std::string> calls;
  std::vector<std::int16_t> variables;
  std::int64_t elapsed_us = 0;

  bool operator==(const ScriptOutcome&) const = default;
};

// Compiles the lines as a script; compiling stops at a line that does not compile.
inline void compile_lines(core::Interpreter& interpreter, const std::vector<std::string>& lines) {
  std::uint16_t line_number = 0;
  for (const std::string& line : lines) {
    const std::size_t nodes_before = interpreter.program.size();
    if (core::compile_line(interpreter, line + "\n", ++line_number) != 0) {
      if (interpreter.program.size() > nodes_before) interpreter.program.remove_tail();
      return;
    }
  }
}

inline ScriptOutcome run_script(platform::Host& host, const std::vector<std::string>& lines,
                                core::FormChoice choice) {
  core::Interpreter interpreter(host);
  interpreter.errors.set_script_name("diff.kem");
  interpreter.variables.set_extra_count(4);
  interpreter.program.start();
  compile_lines(interpreter, lines);
  interpreter.labels.build(interpreter.program);
  ScriptOutcome outcome;
  try {
    outcome.status = core::run_program(interpreter, choice);
  } catch (const core::ProcessExit& exit) {
    outcome.exit_status = exit.status;
  }
  for (std::int16_t index = 0; index < 30; ++index)
    outcome.variables.push_back(interpreter.variables.get_numeric(index));
  outcome.elapsed_us = host.elapsed_us();
  interpreter.variables.set_extra_count(-1);
  return outcome;
}

// Every host call recorded, and a Ctrl-Break at the given poll.
inline ScriptOutcome run_recorded(const std::vector<std::string>& lines, core::FormChoice choice,
                                  int polls_before_break) {
  BoundedRecordingHost host(polls_before_break);
  ScriptOutcome outcome = run_script(host, lines, choice);
  outcome.calls = host.calls();
  return outcome;
}

// The headless host on the virtual clock, which lets polls pass quietly; the keys may type a
// Ctrl-Break.
inline ScriptOutcome run_on_virtual_clock(const std::vector<std::string>& lines,
                                          core::FormChoice choice, std::string_view keys) {
  platform::HostOptions options;
  options.clock_mode = platform::ClockMode::virtual_time;
  options.start_time_s = 1000000000;
  options.console_mirror = platform::ConsoleMirror::off;
  platform::HeadlessHost host(options, platform::parse_key_script(std::string(keys)).keys, nullptr);
  return run_script(host, lines, choice);
}

inline std::string describe(const ScriptOutcome& outcome) {
  std::string text = "status " + std::to_string(outcome.status);
  if (outcome.exit_status) text += ", exit " + std::to_string(*outcome.exit_status);
  text += ", " + std::to_string(outcome.elapsed_us) + " us, variables:";
  for (const std::int16_t value : outcome.variables)
    text += " " + std::to_string(value);
  text += ", " + std::to_string(outcome.calls.size()) + " calls";
  return text;
}

inline std::string compare_outcomes(const ScriptOutcome& routines, const ScriptOutcome& fast) {
  if (routines == fast) return {};
  return "\n  routines: " + describe(routines) + "\n  fast:     " + describe(fast);
}

// Empty when both runs agree on the recording host and on the virtual clock, else what each
// gave.
inline std::string compare_script_runs(const std::vector<std::string>& lines,
                                       int polls_before_break = 2000,
                                       std::string_view keys = "@20 ctrl-break") {
  const std::string recorded =
      compare_outcomes(run_recorded(lines, core::FormChoice::routines_only, polls_before_break),
                       run_recorded(lines, core::FormChoice::fast, polls_before_break));
  const std::string timed =
      compare_outcomes(run_on_virtual_clock(lines, core::FormChoice::routines_only, keys),
                       run_on_virtual_clock(lines, core::FormChoice::fast, keys));
  if (recorded.empty() && timed.empty()) return {};
  return "recording host:" + recorded + "\nvirtual clock:" + timed;
}

}  // namespace kemu::testing
