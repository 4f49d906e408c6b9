// The timing base and the keyboard waits: the polling loop calibrated against the BIOS tick
// count, the timed wait that a key ends early, the wait for a key, and the automatic pause.
#pragma once

#include <cstdint>

namespace kemu::core {
struct Interpreter;
}

namespace kemu::host {

// What a wait statement does: wait once, or set the automatic pause after images.
enum class WaitMode : std::uint16_t { once = 0, off = 1, on = 2, key = 3 };

struct TimingState {
  // Polling passes in one short-wait unit; the value before the first calibration.
  std::uint32_t loop_count = 46;
  // Set by a calibration that counted at least double_clock_passes.
  bool double_clock = false;
  // The automatic pause after a shown image: none (off), wait_time (auto_wait_time) (on) or
  // wait_for_key (key). Only wait statements change them; they outlive a script.
  WaitMode auto_wait_mode = WaitMode::off;
  std::uint16_t auto_wait_time = 0;
};

// A calibration counting this many passes in two ticks reports a double-speed machine.
constexpr std::uint32_t double_clock_passes = 5000;
// Two ticks are divided into this many short-wait units (1.615 ms each).
constexpr std::uint32_t units_per_two_ticks = 68;
// Waits of this many units or more count milliseconds at 55 a tick; shorter ones count
// calibrated short-wait units.
constexpr std::uint16_t long_wait_units = 100;
constexpr std::uint16_t ms_per_tick = 55;

// Character codes a wait looks at: Ctrl-C breaks off; 0 is a key with no character.
constexpr std::uint8_t ctrl_c_code = 3;
constexpr std::uint8_t no_character_code = 0;

// Counts the polling passes of two whole ticks and derives the short-wait unit. A pending
// Ctrl-Break stops it at once with the raw count.
void calibrate_clock(core::Interpreter& interpreter);

// Ticks since `start`, in 32-bit unsigned arithmetic: no correction for the midnight reset.
std::uint32_t ticks_since(core::Interpreter& interpreter, std::uint32_t start);

// Waits `n` units: 0 when the time has passed or a key ended the wait, -1 when a Ctrl-Break
// (or, in a short wait, Ctrl-C) broke it off. A long wait (n >= 100) ends at the (n / 55 + 1)-th
// tick edge, and any key, even one typed before it, ends it early. A short wait first discards
// typed keys and lasts n calibrated units; keys without a character do not end it.
int wait_time(core::Interpreter& interpreter, std::uint16_t n);

// Discards typed keys, then waits for a key with a character: its code (1..255), or -1 for
// Ctrl-C or Ctrl-Break. Keys without a character are taken and ignored.
int wait_for_key(core::Interpreter& interpreter);
// The same for the show's own waits (wait, pause and the automatic pause, not the notes of a
// tune): a long one or one for a key holds the picture, which the host may keep as a slide.
int slide_wait_time(core::Interpreter& interpreter, std::uint16_t n);
int slide_wait_for_key(core::Interpreter& interpreter);

}  // namespace kemu::host
