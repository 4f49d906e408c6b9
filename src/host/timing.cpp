// The timing base. The emulated machine measures itself by counting polling passes over
// two whole ticks, so that a short-wait unit lasts the same time on any machine. The host
// sleeps through those ticks instead of spinning, and the passes are counted from the
// host-clock time that went by. Every wait sleeps between its polls until the next thing
// that can change its outcome: a tick edge, the end of a unit, a typed key or a Ctrl-Break.
#include "host/timing.h"

#include "core/interpreter.h"
#include "core/process_exit.h"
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

std::uint8_t character_code(std::uint16_t key_word) {
  return static_cast<std::uint8_t>(key_word & 0xFF);
}

// Waits until the tick edge that ends a wait of `n` milliseconds at 55 a tick.
int long_wait(core::Interpreter& interpreter, std::uint16_t n) {
  platform::Host& host = interpreter.host;
  const std::uint32_t start = host.read_ticks();
  const std::uint32_t limit = n / ms_per_tick;
  while (ticks_since(interpreter, start) <= limit) {
    if (interpreter.check_break(core::BreakCheck::keep_flag)) return -1;
    if (host.take_key() != 0) return 0;
    host.idle_until_tick(start + limit + 1);
  }
  return 0;
}

// The polling passes of one short-wait unit, slept through until `end_us`; false when a
// Ctrl-Break stopped them.
bool pass_time_until(core::Interpreter& interpreter, std::int64_t end_us) {
  platform::Host& host = interpreter.host;
  while (host.elapsed_us() < end_us) {
    if (interpreter.check_break(core::BreakCheck::keep_flag)) return false;
    host.idle_until_us(end_us);
  }
  return true;
}

// Waits `n` calibrated units, looking at the keyboard once at the start of each.
int short_wait(core::Interpreter& interpreter, std::uint16_t n) {
  platform::Host& host = interpreter.host;
  host.flush_keys();
  const std::int64_t unit_us =
      static_cast<std::int64_t>(interpreter.timing.loop_count) * platform::polling_pass_us;
  std::int64_t unit_end_us = host.elapsed_us();
  for (std::uint16_t unit = 0; unit < n; ++unit) {
    if (interpreter.check_break(core::BreakCheck::keep_flag)) return -1;
    const std::uint8_t code = character_code(host.take_key());
    if (code == ctrl_c_code) return -1;
    if (code != no_character_code) return 0;
    unit_end_us += unit_us;
    if (!pass_time_until(interpreter, unit_end_us)) return -1;
  }
  return 0;
}

// A wait no key can end would last forever: the script ends there instead.
[[noreturn]] void stop_for_lack_of_keys(core::Interpreter& interpreter) {
  interpreter.errors.tell(interpreter.current_line(),
                          "waiting for a key, and no typed key is left; stopping");
  throw core::ScriptEnd{};
}

}  // namespace

std::uint32_t ticks_since(core::Interpreter& interpreter, std::uint32_t start) {
  return interpreter.host.read_ticks() - start;
}

int wait_time(core::Interpreter& interpreter, std::uint16_t n) {
  return n >= long_wait_units ? long_wait(interpreter, n) : short_wait(interpreter, n);
}

int slide_wait_time(core::Interpreter& interpreter, std::uint16_t n) {
  if (n >= long_wait_units) interpreter.host.picture_held();
  return wait_time(interpreter, n);
}

int slide_wait_for_key(core::Interpreter& interpreter) {
  interpreter.host.picture_held();
  return wait_for_key(interpreter);
}

int wait_for_key(core::Interpreter& interpreter) {
  platform::Host& host = interpreter.host;
  host.flush_keys();
  for (;;) {
    if (interpreter.check_break(core::BreakCheck::keep_flag)) return -1;
    const std::uint8_t code = character_code(host.take_key());
    if (code == ctrl_c_code) return -1;
    if (code != no_character_code) return code;
    if (!host.key_may_come()) stop_for_lack_of_keys(interpreter);
    // A backend may have typed the key just now.
    if (host.keys_pending() == 0) host.idle_until_us(platform::no_deadline_us);
  }
}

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
