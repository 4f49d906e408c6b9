// Host-clock time since the program started, and the BIOS tick count and calendar time
// derived from it; either the real monotonic clock or a virtual one that only polls move.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/host.h"

namespace kemu::platform {

enum class ClockMode { real, virtual_time };

// How far one poll (of keys, ticks or the break flag) moves the virtual clock. A pass of two
// polls lasts 40 us, so a calibration loop counts fewer than 5000 passes in two ticks.
inline constexpr std::int64_t virtual_poll_step_us = polling_pass_us / 2;

// The BIOS sets the tick count back to 0 at midnight, after this many ticks (24 hours).
inline constexpr std::uint32_t bios_ticks_per_day = 0x1800B0;

class HostClock {
 public:
  // Starts the clock at 0 us. The calendar time at start is `start_time_s` (POSIX seconds)
  // when given, else the real time now.
  HostClock(ClockMode mode, std::optional<std::int64_t> start_time_s);
  // The same for a host whose interpreter counts quiet polls down in `quiet_polls` (see
  // Host::poll_break_flag): the virtual clock moves on by a poll step for each one taken.
  HostClock(ClockMode mode, std::optional<std::int64_t> start_time_s, std::int64_t& quiet_polls);

  // Microseconds since construction: the monotonic clock in real mode; in virtual mode a
  // counter that moves only through polls and advance_to.
  std::int64_t now_us() const;

  // One poll: the virtual clock moves on by virtual_poll_step_us; the real clock is untouched.
  void poll_step() {
    settle_quiet_polls();
    if (mode_ == ClockMode::virtual_time) virtual_now_us_ += virtual_poll_step_us;
  }

  // Lets the interpreter take the next `polls` polls without calling the host.
  void grant_quiet_polls(std::int64_t polls) {
    settle_quiet_polls();
    if (quiet_polls_) *quiet_polls_ = granted_quiet_polls_ = polls;
  }
  // How many polls go by on the virtual clock before host time `at_us` is reached or
  // passed: the poll that reaches it is the next one after these.
  std::int64_t polls_before(std::int64_t at_us) const;

  // Virtual mode: jumps to `at_us` if that is later than now (never backwards). Real mode:
  // sleeps until host time `at_us`, returning at once if it has passed and early when a
  // signal interrupts the sleep; callers re-check their condition afterwards.
  void advance_to(std::int64_t at_us);

  // The BIOS tick count now: ticks_since_start modulo bios_ticks_per_day.
  std::uint32_t ticks() const;

  // Whole ticks of the 1193182 Hz timer divided by 65536 since start, not wrapped at midnight.
  std::uint64_t ticks_since_start() const;

  // The first host time at which the count of ticks since start (not wrapped at midnight)
  // reaches `tick_count_since_start`, so a wait can jump straight to that tick's edge.
  static std::int64_t us_for_tick(std::uint64_t tick_count_since_start);

  // Calendar time in whole POSIX seconds: the start time plus the whole seconds since start.
  std::int64_t calendar_time_s() const;

  ClockMode mode() const { return mode_; }

 private:
  std::int64_t quiet_polls_taken() const {
    return quiet_polls_ ? granted_quiet_polls_ - *quiet_polls_ : 0;
  }
  // Counts the quiet polls taken since the last grant into the virtual time.
  void settle_quiet_polls() {
    if (mode_ == ClockMode::virtual_time)
      virtual_now_us_ += quiet_polls_taken() * virtual_poll_step_us;
    if (quiet_polls_) granted_quiet_polls_ = *quiet_polls_;
  }

  ClockMode mode_;
  std::int64_t start_time_s_;
  std::chrono::steady_clock::time_point start_;
  std::int64_t virtual_now_us_ = 0;
  std::int64_t* quiet_polls_ = nullptr;
  std::int64_t granted_quiet_polls_ = 0;
};

}  // namespace kemu::platform
