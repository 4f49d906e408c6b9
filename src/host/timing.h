// The timing base: the polling loop calibrated against the BIOS tick count.
#pragma once

#include <cstdint>

namespace kemu::core {
struct Interpreter;
}

namespace kemu::host {

struct TimingState {
  // Polling passes in one short-wait unit; the value before the first calibration.
  std::uint32_t loop_count = 46;
  // Set by a calibration that counted at least double_clock_passes.
  bool double_clock = false;
};

// A calibration counting this many passes in two ticks reports a double-speed machine.
constexpr std::uint32_t double_clock_passes = 5000;
// Two ticks are divided into this many short-wait units (1.615 ms each).
constexpr std::uint32_t units_per_two_ticks = 68;

// Counts the polling passes of two whole ticks and derives the short-wait unit. A pending
// Ctrl-Break stops it at once with the raw count.
void calibrate_clock(core::Interpreter& interpreter);

}  // namespace kemu::host
