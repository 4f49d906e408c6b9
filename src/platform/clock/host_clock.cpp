// The real and virtual host clocks and the BIOS tick arithmetic on top of them.
#include "platform/clock/host_clock.h"

#include <time.h>

#include <algorithm>
#include <limits>

namespace kemu::platform {

namespace {

constexpr std::int64_t us_per_s = 1'000'000;
constexpr std::int64_t ns_per_us = 1'000;
constexpr std::int64_t ns_per_s = 1'000'000'000;
constexpr std::int64_t timer_frequency_hz = 1'193'182;
constexpr std::int64_t timer_counts_per_tick = 65'536;
// ticks = floor(us * timer_frequency_hz / us_per_tick_scaled); the product overflows 64 bits
// for long runs, so both directions split the dividend by a whole number of periods first.
constexpr std::int64_t us_per_tick_scaled = timer_counts_per_tick * us_per_s;
// Sleeps aim no later than this (thousands of years), so the deadline in nanoseconds fits.
constexpr std::int64_t latest_wake_us = std::numeric_limits<std::int64_t>::max() / ns_per_us / 2;

std::int64_t real_calendar_now_s() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
}

// steady_clock reads CLOCK_MONOTONIC on Linux, so its time points are CLOCK_MONOTONIC times.
timespec monotonic_timespec(std::chrono::steady_clock::time_point at) {
  const std::int64_t ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  timespec result{};
  result.tv_sec = static_cast<time_t>(ns / ns_per_s);
  result.tv_nsec = static_cast<long>(ns % ns_per_s);
  return result;
}

}  // namespace

HostClock::HostClock(ClockMode mode, std::optional<std::int64_t> start_time_s)
    : mode_(mode),
      start_time_s_(start_time_s.value_or(real_calendar_now_s())),
      start_(std::chrono::steady_clock::now()) {}

HostClock::HostClock(ClockMode mode, std::optional<std::int64_t> start_time_s,
                     std::int64_t& quiet_polls)
    : HostClock(mode, start_time_s) {
  quiet_polls_ = &quiet_polls;
  granted_quiet_polls_ = quiet_polls;
}

std::int64_t HostClock::now_us() const {
  if (mode_ == ClockMode::virtual_time)
    return virtual_now_us_ + quiet_polls_taken() * virtual_poll_step_us;
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  return std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
}

std::int64_t HostClock::polls_before(std::int64_t at_us) const {
  if (at_us == no_deadline_us) return no_deadline_us;
  const std::int64_t ahead_us = at_us - now_us();
  if (ahead_us <= virtual_poll_step_us) return 0;
  return (ahead_us + virtual_poll_step_us - 1) / virtual_poll_step_us - 1;
}

void HostClock::advance_to(std::int64_t at_us) {
  settle_quiet_polls();
  if (mode_ == ClockMode::virtual_time) {
    virtual_now_us_ = std::max(virtual_now_us_, at_us);
    return;
  }
  if (at_us <= now_us()) return;
  const std::int64_t wake_us = std::min(at_us, latest_wake_us);
  const timespec deadline =
      monotonic_timespec(start_ + std::chrono::nanoseconds(wake_us * ns_per_us));
  // One sleep only: an interruption by a signal (EINTR) returns to the caller, who re-checks.
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
}

std::uint32_t HostClock::ticks() const {
  return static_cast<std::uint32_t>(ticks_since_start() % bios_ticks_per_day);
}

std::uint64_t HostClock::ticks_since_start() const {
  const std::int64_t elapsed_us = now_us();
  const std::int64_t whole_periods = elapsed_us / us_per_tick_scaled;
  const std::int64_t rest_us = elapsed_us % us_per_tick_scaled;
  const std::int64_t ticks_in_periods = whole_periods * timer_frequency_hz;
  const std::int64_t ticks_in_rest = rest_us * timer_frequency_hz / us_per_tick_scaled;
  return static_cast<std::uint64_t>(ticks_in_periods + ticks_in_rest);
}

std::int64_t HostClock::us_for_tick(std::uint64_t tick_count_since_start) {
  const auto whole_periods = static_cast<std::int64_t>(tick_count_since_start / timer_frequency_hz);
  const auto rest_ticks = static_cast<std::int64_t>(tick_count_since_start % timer_frequency_hz);
  const std::int64_t rest_us =
      (rest_ticks * us_per_tick_scaled + timer_frequency_hz - 1) / timer_frequency_hz;
  return whole_periods * us_per_tick_scaled + rest_us;
}

std::int64_t HostClock::calendar_time_s() const {
  return start_time_s_ + now_us() / us_per_s;
}

}  // namespace kemu::platform
