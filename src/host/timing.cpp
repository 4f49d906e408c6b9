// The timing base. The emulated machine measures itself by counting polling passes over
// two whole ticks, so that a short-wait unit lasts the same time on any machine. The host
// sleeps through those ticks instead of spinning, and the passes are counted from the
// host-clock time that went by.
#include "host/timing.h"

#include "core/interpreter.h"
#include "platform/host.h"

namespace kemu::host {

namespace {

std::uint32_t passes_since(platform::Host& host, std::int64_t start_us) {
  return static_cast<std::uint32_t>((host.elapsed_us() - start_us) / platform::polling_pass_us);
}

// Waits while the tick count stays at `tick`; false when a Ctrl-Break stopped the wait.
bool wait_out_tick(core::Interpreter& interpreter, std::uint32_t tick) {
  platform::Host& host = interpreter.host;
  while (host.read_ticks() == tick) {
    if (interpreter.check_break(core::BreakCheck::keep_flag)) return false;
    host.idle_until_tick(tick + 1);
  }
  return true;
}

}  // namespace

void calibrate_clock(core::Interpreter& interpreter) {
  platform::Host& host = interpreter.host;
  TimingState& timing = interpreter.timing;
  const std::uint32_t start = host.read_ticks();
  while (host.read_ticks() == start)
    host.idle_until_tick(start + 1);
  const std::int64_t counting_from_us = host.elapsed_us();
  const bool counted = wait_out_tick(interpreter, host.read_ticks()) &&
                       wait_out_tick(interpreter, host.read_ticks());
  timing.loop_count = passes_since(host, counting_from_us);
  // A Ctrl-Break leaves the raw, undivided count.
  if (!counted) return;
  timing.double_clock = timing.loop_count >= double_clock_passes;
  timing.loop_count /= units_per_two_ticks;
}

}  // namespace kemu::host
