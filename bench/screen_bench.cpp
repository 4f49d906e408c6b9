// How fast the screen statements draw: a line across the screen and a full cls, each as
// the drawing operation alone and as a compiled statement run by the executor.
#include <benchmark/benchmark.h>

#include "core/executor.h"
#include "core/loader.h"
#include "screen/drawing.h"
#include "test_host.h"

namespace {

void draw_640_pixel_line(benchmark::State& state) {
  kemu::testing::TestHost test_host;
  kemu::screen::ScreenState& screen = test_host.interpreter().screen;
  for (auto _ : state) {
    kemu::screen::draw_line(screen, 0, 0, 639, 199);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 640);
}
BENCHMARK(draw_640_pixel_line);

// One statement compiled alone and run again and again, expression evaluation included.
void run_statement(benchmark::State& state, const char* line, std::int64_t pixels) {
  kemu::testing::TestHost test_host;
  kemu::core::Interpreter& interpreter = test_host.interpreter();
  interpreter.variables.set_extra_count(0);
  interpreter.program.start();
  kemu::core::compile_line(interpreter, line, 1);
  for (auto _ : state) {
    kemu::core::run_program(interpreter);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * pixels);
}

void line_statement_across_the_screen(benchmark::State& state) {
  run_statement(state, "line 0,0,639,199\n", 640);
}
BENCHMARK(line_statement_across_the_screen);

void box_statement_around_the_screen(benchmark::State& state) {
  run_statement(state, "box 0,0,639,199\n", 2 * 640 + 2 * 200);
}
BENCHMARK(box_statement_around_the_screen);

// Clears the screen and the work buffer: 32000 bytes.
void cls_statement_full(benchmark::State& state) {
  run_statement(state, "cls\n", 1);
}
BENCHMARK(cls_statement_full);

}  // namespace
