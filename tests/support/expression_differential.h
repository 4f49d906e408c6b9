// Runs one expression text (or if condition) through the reference evaluator and through its
// compiled form,
// each on a fresh interpreter over a host that records every call, and tells whether the
// two agree on the value, the messages, the exit and the order of reads of the host.
// Shared by the differential unit test and the expression fuzz target.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/if_statement.h"
#include "core/interpreter.h"
#include "core/process_exit.h"
#include "platform/headless_host.h"
#include "vars/compiled_expression.h"
#include "vars/expression.h"

namespace kemu::testing {

// A host that answers from fixed sequences and writes down each call in order. It builds
// on the headless host, so that only the calls an expression makes need answers here.
class RecordingHost : public platform::HeadlessHost {
 public:
  RecordingHost() : HeadlessHost(quiet_options(), {}, nullptr) {}

  void console_write(std::string_view bytes) override { note("console " + std::string(bytes)); }
  void standard_output(std::string_view bytes) override { note("stdout " + std::string(bytes)); }
  void standard_error(std::string_view bytes) override { note("stderr " + std::string(bytes)); }
  bool break_flag() override {
    note("break?");
    return false;
  }
  void clear_break_flag() override { note("clear break"); }
  std::uint16_t keys_pending() override {
    note("keys?");
    return 0;
  }
  std::uint16_t take_key() override {
    note("take key");
    return 0;
  }
  void flush_keys() override { note("flush"); }
  // No key, a letter, an extended key's 0 and its scan code, a byte above 127, in turn.
  std::optional<std::uint8_t> console_read_byte() override {
    static constexpr int answers[] = {-1, 'x', 0, 0x3B, 0xE9, 'A'};
    const int answer = answers[key_reads_++ % std::size(answers)];
    note("key " + std::to_string(answer));
    if (answer < 0) return std::nullopt;
    return static_cast<std::uint8_t>(answer);
  }
  std::uint32_t read_ticks() override {
    note("ticks");
    return 0;
  }
  void idle_until_tick(std::uint32_t) override { note("idle"); }
  std::int64_t elapsed_us() override { return 0; }
  // Time moves on at every read, past 2^31 after a few reads so the 32-bit cut shows.
  std::int64_t calendar_time() override {
    note("time");
    return 2147483000 + 300 * static_cast<std::int64_t>(time_reads_++);
  }
  platform::FilePointer open_file(std::string_view, platform::FileMode) override { return nullptr; }
  std::vector<platform::FoundFile> find_files(std::string_view) override { return {}; }
  std::string program_path() override { return "KEMU.EXE"; }
  bool output_failed() const override { return false; }

  const std::vector<std::string>& calls() const { return calls_; }

 private:
  static platform::HostOptions quiet_options() {
    platform::HostOptions options;
    options.clock_mode = platform::ClockMode::virtual_time;
    options.console_mirror = platform::ConsoleMirror::off;
    return options;
  }
  void note(std::string call) { calls_.push_back(std::move(call)); }

  std::vector<std::string> calls_;
  int key_reads_ = 0;
  int time_reads_ = 0;
};

// The variables every comparison starts from: values near the ends of the store's indices
// (so subscripts land on, before and past them) and at the ends of 16 bits.
struct ExpressionSetup {
  std::int16_t extra_count = 4;
  std::vector<std::int16_t> values = {1,  -1, 25, 26, -26, 30, 32767, -32768, 0, 2,
                                      3,  4,  5,  29, 7,   -2, 100,   -100,   9, 10,
                                      11, 12, 13, 14, -29, 28, 42,    -7,     8, 31};
  std::uint16_t random_seed = 4711;
  std::uint16_t line = 17;
};

struct ExpressionOutcome {
  std::int32_t value = 0;
  std::optional<int> exit_status;
  std::vector<std::string> calls;
  // The next random number after the evaluation: equal only if ran# was read equally often.
  std::int32_t next_random = 0;

  bool operator==(const ExpressionOutcome&) const = default;
};

// What is evaluated: an expression, or an if condition.
enum class Evaluated { expression, condition };

inline std::int32_t evaluate_text(core::Interpreter& interpreter, const std::string& text,
                                  bool compiled, Evaluated evaluated) {
  if (evaluated == Evaluated::condition) {
    return compiled ? core::CompiledCondition(text).evaluate(interpreter)
                    : core::evaluate_condition(interpreter, text);
  }
  return compiled ? vars::CompiledExpression(text).evaluate(interpreter)
                  : vars::evaluate_expression(interpreter, text);
}

inline ExpressionOutcome evaluate_recorded(const std::string& text, bool compiled,
                                           const ExpressionSetup& setup,
                                           Evaluated evaluated = Evaluated::expression) {
  RecordingHost host;
  core::Interpreter interpreter(host);
  interpreter.errors.set_script_name("diff.kem");
  interpreter.program.append_node(setup.line, core::StatementCode::label);
  interpreter.current_node = interpreter.program.tail();
  interpreter.random.seed(setup.random_seed);
  interpreter.variables.set_extra_count(setup.extra_count);
  for (std::size_t i = 0; i < setup.values.size(); ++i) {
    interpreter.variables.set_numeric(static_cast<std::int16_t>(i), setup.values[i]);
  }
  ExpressionOutcome outcome;
  try {
    outcome.value = evaluate_text(interpreter, text, compiled, evaluated);
  } catch (const core::ProcessExit& exit) {
    outcome.exit_status = exit.status;
  }
  outcome.calls = host.calls();
  outcome.next_random = interpreter.random.next();
  return outcome;
}

inline std::string describe(const ExpressionOutcome& outcome) {
  std::string text = "value " + std::to_string(outcome.value);
  if (outcome.exit_status) text += ", exit " + std::to_string(*outcome.exit_status);
  text += ", next random " + std::to_string(outcome.next_random) + ", calls:";
  for (const std::string& call : outcome.calls)
    text += " [" + call + "]";
  return text;
}

// Empty when both agree, else what each gave.
inline std::string compare_evaluations(const std::string& text, const ExpressionSetup& setup = {},
                                       Evaluated evaluated = Evaluated::expression) {
  const ExpressionOutcome reference = evaluate_recorded(text, false, setup, evaluated);
  const ExpressionOutcome compiled = evaluate_recorded(text, true, setup, evaluated);
  if (reference == compiled) return {};
  return "text \"" + text + "\"\n  evaluator: " + describe(reference) +
         "\n  compiled:  " + describe(compiled);
}

}  // namespace kemu::testing
