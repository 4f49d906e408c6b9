// How fast the interpreter evaluates expressions, compiles lines and runs statements.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "core/executor.h"
#include "core/loader.h"
#include "test_host.h"
#include "vars/expression.h"

namespace {

// Times an interpreter on a test host in two ways: evaluating one expression from its text, and
// running a loop script that loop_script writes to a temporary file. The script is written and
// loaded before the timed rounds, so these measure only its execution.
void evaluate_typical_expressions(benchmark::State& state) {
  kemu::testing::TestHost test_host;
  kemu::core::Interpreter& interpreter = test_host.interpreter();
  interpreter.variables.set_extra_count(100);
  for (auto _ : state) {
    benchmark::DoNotOptimize(kemu::vars::evaluate_expression(interpreter, "(a+3)*z(i+1)-b/2"));
  }
}
BENCHMARK(evaluate_typical_expressions);

std::string loop_script() {
  const auto path = std::filesystem::temp_directory_path() / "kemu_bench_loop.kem";
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is returned. Variable n first passes 1000 at i=32 (32*33=1056); at i=10000 it is reset to
  // 0, so each run starts alike.
  std::ofstream(path) << "for i=1 to 10000\nn=n+i*2\nif n>1000 then reset\n:back\nnext\nend\n"
                         ":reset\nn=0\ngoto back\n";
  return path.string();
}

// Statements a second: a loop body of four statements with a jump, 10000 times.
void run_loop_script(benchmark::State& state) {
  kemu::testing::TestHost test_host;
  kemu::core::Interpreter& interpreter = test_host.interpreter();
  interpreter.variables.set_extra_count(0);
  kemu::core::load_script(interpreter, loop_script());
  for (auto _ : state) {
    interpreter.loops.clear();
    kemu::core::run_program(interpreter);
  }
  state.SetItemsProcessed(state.iterations() * 10000 * 4);
}
BENCHMARK(run_loop_script)->Unit(benchmark::kMillisecond);

}  // namespace
