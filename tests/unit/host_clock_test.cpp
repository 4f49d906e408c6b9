// Tests of the virtual host clock, the BIOS tick arithmetic and calendar time.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <optional>

#include "platform/clock/host_clock.h"

namespace kemu::platform {
namespace {

// Checks how one microsecond count yields both the BIOS tick count and the calendar time. Most
// tests use a virtual clock, which starts at 0 and moves only through poll_step and advance_to, so
// exact values can be expected. Since advance_to never goes back, tests that visit several times
// on one clock must list them in rising order. The two tests on the real clock can only check
// bounds, because time passes between their calls.
constexpr std::int64_t fixed_start_s = 1'000'000'000;
constexpr std::int64_t us_per_s = 1'000'000;

HostClock virtual_clock() {
  return HostClock(ClockMode::virtual_time, fixed_start_s);
}

// The tick count straight from its definition, in 128-bit arithmetic.
std::uint32_t reference_ticks(std::int64_t at_us) {
  // Widened before multiplying: at 2^62 us the product needs 83 bits.
  const unsigned __int128 scaled = static_cast<unsigned __int128>(at_us) * 1'193'182u;
  // The remainder is taken before narrowing to 32 bits. Cutting off the high bits first would
  // change the result, as 2^32 is no multiple of 0x1800B0.
  return static_cast<std::uint32_t>(scaled / (65'536ull * 1'000'000ull) % 0x1800B0u);
}

TEST(HostClock, VirtualClockStandsStillWithoutPolls) {
  const HostClock clock = virtual_clock();
  for (int i = 0; i < 1000; ++i)
    ASSERT_EQ(clock.now_us(), 0);
  EXPECT_EQ(clock.ticks(), 0u);
  EXPECT_EQ(clock.calendar_time_s(), fixed_start_s);
  EXPECT_EQ(clock.mode(), ClockMode::virtual_time);
}

TEST(HostClock, PollStepAdvancesTwentyMicroseconds) {
  HostClock clock = virtual_clock();
  EXPECT_EQ(virtual_poll_step_us, 20);
  for (std::int64_t polls = 1; polls <= 5000; ++polls) {
    clock.poll_step();
    // Asserted on every step, so a step of the wrong size stops the test at the first poll that
    // shows it.
    ASSERT_EQ(clock.now_us(), polls * 20);
  }
}

// A calibration loop of two polls a pass counts fewer than 5000 passes in two ticks.
TEST(HostClock, TwoPollPassesInTwoTicksStayUnderFiveThousand) {
  HostClock clock = virtual_clock();
  int passes = 0;
  // Tick 2 is reached at 109'851 us and a pass takes 40 us, so the loop ends after 2747 passes.
  while (clock.ticks() < 2) {
    clock.poll_step();
    clock.poll_step();
    ++passes;
  }
  EXPECT_LT(passes, 5000);
  EXPECT_GT(passes, 2000);
}

TEST(HostClock, AdvanceToJumpsForwardButNeverBack) {
  HostClock clock = virtual_clock();
  clock.advance_to(54'926);
  EXPECT_EQ(clock.now_us(), 54'926);
  clock.advance_to(100);
  EXPECT_EQ(clock.now_us(), 54'926);
  clock.poll_step();
  // The step adds to the time reached, not to the refused 100: 54'926 + 20.
  EXPECT_EQ(clock.now_us(), 54'946);
}

TEST(HostClock, TickEdgesAreExact) {
  EXPECT_EQ(HostClock::us_for_tick(0), 0);
  EXPECT_EQ(HostClock::us_for_tick(1), 54'926);
  HostClock clock = virtual_clock();
  // Rising order, ending at the last count before the wrap, so tick - 1 needs no remainder. Tick
  // 1'193'182 falls on exactly 65'536'000'000 us, where rounding up must add nothing.
  for (const std::uint32_t tick :
       {1u, 2u, 3u, 18u, 19u, 1000u, 65'536u, 1'193'181u, 1'193'182u, 1'193'183u, 0x1800AFu}) {
    const std::int64_t edge_us = HostClock::us_for_tick(tick);
    clock.advance_to(edge_us - 1);
    EXPECT_EQ(clock.ticks(), tick - 1) << "just before tick " << tick;
    clock.advance_to(edge_us);
    EXPECT_EQ(clock.ticks(), tick) << "at tick " << tick;
  }
}

TEST(HostClock, AboutEighteenTicksASecond) {
  HostClock clock = virtual_clock();
  clock.advance_to(us_per_s);
  // A tick lasts about 54'925.4 us, so one second holds 18.2 of them and the count is rounded
  // down.
  EXPECT_EQ(clock.ticks(), 18u);
  clock.advance_to(10 * us_per_s);
  EXPECT_EQ(clock.ticks(), 182u);
  clock.advance_to(3600 * us_per_s);
  EXPECT_EQ(clock.ticks(), 65'543u);
}

TEST(HostClock, TicksWrapAtMidnightCount) {
  HostClock clock = virtual_clock();
  clock.advance_to(HostClock::us_for_tick(0x1800B0) - 1);
  EXPECT_EQ(clock.ticks(), 0x1800AFu);
  clock.advance_to(HostClock::us_for_tick(0x1800B0));
  EXPECT_EQ(clock.ticks(), 0u);
  // us_for_tick takes the count without the wrap, so a tick past midnight is named by its full
  // number.
  clock.advance_to(HostClock::us_for_tick(0x1800B0 + 5));
  EXPECT_EQ(clock.ticks(), 5u);
}

// Long runs (the product of time and timer frequency passes 64 bits) stay exact.
TEST(HostClock, TicksMatchTheDefinitionOverLongRuns) {
  HostClock clock = virtual_clock();
  // The wrap comes slightly before 24 hours: 86'400'000'000 us is full count 1'573'042, which
  // reads as 2. The last value is the largest a signed 64-bit time can hold.
  for (const std::int64_t at_us : {std::int64_t{86'399'999'999}, std::int64_t{86'400'000'000},
                                   std::int64_t{1} << 45, HostClock::us_for_tick(0xFFFFFFFFu),
                                   std::int64_t{1} << 62, std::int64_t{0x7FFFFFFFFFFFFFFF}}) {
    clock.advance_to(at_us);
    EXPECT_EQ(clock.ticks(), reference_ticks(at_us)) << at_us;
  }
}

// us_for_tick is the exact inverse: the edge reaches the count and one us earlier does not.
TEST(HostClock, UsForTickIsTheFirstTimeReachingTheCount) {
  for (const std::uint32_t tick : {1u, 7u, 596'591u, 1'193'182u, 2'386'365u, 0xFFFFFFFFu}) {
    const std::int64_t edge_us = HostClock::us_for_tick(tick);
    // Counts without the wrap at midnight, since the ticks tried here go up to the largest 32-bit
    // number.
    const auto count_at = [](std::int64_t at_us) {
      return static_cast<unsigned __int128>(at_us) * 1'193'182u / (65'536ull * 1'000'000ull);
    };
    EXPECT_EQ(count_at(edge_us), tick) << tick;
    EXPECT_EQ(count_at(edge_us - 1), tick - 1u) << tick;
  }
}

TEST(HostClock, CalendarTimeCountsWholeSecondsFromTheFixedStart) {
  HostClock clock = virtual_clock();
  clock.advance_to(999'999);
  EXPECT_EQ(clock.calendar_time_s(), fixed_start_s);
  clock.advance_to(us_per_s);
  EXPECT_EQ(clock.calendar_time_s(), fixed_start_s + 1);
  // The half second is cut off, not rounded up.
  clock.advance_to(86'400 * us_per_s + 500'000);
  EXPECT_EQ(clock.calendar_time_s(), fixed_start_s + 86'400);
}

TEST(HostClock, RealClockWithoutStartUsesTheRealCalendar) {
  const std::int64_t before_s = std::time(nullptr);
  const HostClock clock(ClockMode::real, std::nullopt);
  const std::int64_t after_s = std::time(nullptr);
  EXPECT_EQ(clock.mode(), ClockMode::real);
  EXPECT_GE(clock.calendar_time_s(), before_s);
  // The clock may have run for some seconds since its start, and one more allows for the fractions
  // that whole seconds drop.
  EXPECT_LE(clock.calendar_time_s(), after_s + clock.now_us() / us_per_s + 1);
}

TEST(HostClock, RealAdvanceToThePastReturnsAtOnce) {
  HostClock clock(ClockMode::real, fixed_start_s);
  const std::int64_t before_us = clock.now_us();
  clock.advance_to(0);
  // This time has already been reached as well, so there is nothing left to wait for.
  clock.advance_to(before_us);
  clock.poll_step();
  EXPECT_GE(clock.now_us(), before_us);
  EXPECT_GE(clock.calendar_time_s(), fixed_start_s);
}

}  // namespace
}  // namespace kemu::platform
