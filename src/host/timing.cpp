// The timing base. A polling pass reads the tick count and looks at the Ctrl-Break flag;
// counting the passes of two ticks measures the machine, so that a short-wait unit lasts
// the same time on a slow and on a fast machine.
#include "host/timing.h"

#include "core/interpreter.h"
#include "platform/host.h"

namespace kemu::host {

namespace {

// Counts passes while the tick count stays at `tick`; false when a Ctrl-Break stopped it.
bool count_passes_during(core::Interpreter& interpreter, std::uint32_t tick) {
  TimingState& timing = interpreter.timing;
  while (interpreter.host.read_ticks() == tick) {
    if (interpreter.check_break(core::BreakCheck::keep_flag)) return false;
    ++timing.loop_count;
  }
  return true;
}

}  // namespace

void calibrate_clock(core::Interpreter& interpreter) {
  platform::Host& host = interpreter.host;
  TimingState& timing = interpreter.timing;
  timing.loop_count = 0;
  const std::uint32_t start = host.read_ticks();
  std::uint32_t first_edge = host.read_ticks();
  while (first_edge == start)
    first_edge = host.read_ticks();
  if (!count_passes_during(interpreter, first_edge)) return;
  if (!count_passes_during(interpreter, host.read_ticks())) return;
  timing.double_clock = timing.loop_count >= double_clock_passes;
  timing.loop_count /= units_per_two_ticks;
}

}  // namespace kemu::host
