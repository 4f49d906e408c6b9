// Quiet polls: the headless host lets the interpreter count down the polls before the next
// thing can happen. A poll counted down must be indistinguishable from a poll the host
// makes itself: the same virtual time, keys and breaks at the same poll, signals at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/clock/host_clock.h"
#include "platform/headless_host.h"
#include "test_host.h"

namespace kemu::platform {
namespace {

// Checks that polls counted down from a granted stretch leave the same trace as polls made one by
// one. HostClock hands out a stretch through a counter shared by reference and works out the time
// from how much of it is gone. Pairs of HeadlessHost then get equal input, one asked through
// poll_break_flag and the other through break_flag, and must agree on poll number and elapsed
// time. The last cases mix in other calls and an interrupt noted in the middle of a stretch.
TEST(QuietPolls, EachOneTakenCountsAsAPollStep) {
  std::int64_t quiet_polls = 0;
  HostClock clock(ClockMode::virtual_time, 0, quiet_polls);
  clock.poll_step();
  clock.grant_quiet_polls(10);
  EXPECT_EQ(quiet_polls, 10);
  // Plays the interpreter taking four polls: no call tells the clock, which must find 1 + 4 = 5
  // steps from the counter.
  quiet_polls -= 4;
  EXPECT_EQ(clock.now_us(), 5 * virtual_poll_step_us);
  clock.poll_step();
  EXPECT_EQ(clock.now_us(), 6 * virtual_poll_step_us);
  quiet_polls -= 2;
  // Eight steps make 160 us here, two of them not yet settled; settled after the jump they would
  // give 240.
  clock.advance_to(200);
  EXPECT_EQ(clock.now_us(), 200);
  clock.advance_to(100);
  EXPECT_EQ(clock.now_us(), 200) << "the taken polls are settled before the jump";
}

TEST(QuietPolls, PollsBeforeADeadlineLeaveThePollThatReachesIt) {
  const HostClock clock(ClockMode::virtual_time, 0);
  struct Case {
    std::int64_t at_us;
    std::int64_t polls;
  };
  // Poll n falls at 20n us, so the count is (at_us - 1) / 20: before 41 come the polls at 20 and
  // 40, and the third reaches it.
  for (const Case& c : std::vector<Case>{
           {-5,             0             },
           {0,              0             },
           {1,              0             },
           {20,             0             },
           {21,             1             },
           {40,             1             },
           {41,             2             },
           {1000,           49            },
           {no_deadline_us, no_deadline_us}
  })
    EXPECT_EQ(clock.polls_before(c.at_us), c.polls) << c.at_us;
}

// The poll, counted from 1, at which the break flag is first seen up.
int polls_until_break(Host& host, bool through_quiet_polls) {
  for (int poll = 1; poll < 100'000; ++poll) {
    if (through_quiet_polls ? host.poll_break_flag() : host.break_flag()) return poll;
  }
  return -1;
}

TEST(QuietPolls, TypedBreaksArriveAtTheSamePollAndTime) {
  // 19, 20 and 21 lie around the first poll; the ordinary key at half the time is an earlier event
  // that must not shift the break.
  for (const std::int64_t at_us : {0, 1, 19, 20, 21, 1000, 1010, 99'999}) {
    const std::vector<TypedKey> keys{
        {.at_us = at_us / 2, .key_word = 0x1E61},
        {.at_us = at_us,     .ctrl_break = true}
    };
    HeadlessHost counted(testing::virtual_host_options(), keys, nullptr);
    HeadlessHost called(testing::virtual_host_options(), keys, nullptr);
    EXPECT_EQ(polls_until_break(counted, true), polls_until_break(called, false)) << at_us;
    EXPECT_EQ(counted.elapsed_us(), called.elapsed_us()) << at_us;
  }
}

TEST(QuietPolls, TheTimeLimitStopsAtTheSamePoll) {
  HostOptions options = testing::virtual_host_options();
  // Falls between poll 617 (12340 us) and poll 618 (12360 us), hence the check for at least this
  // time.
  options.max_time_us = 12'345;
  HeadlessHost counted(options, {}, nullptr);
  HeadlessHost called(options, {}, nullptr);
  EXPECT_EQ(polls_until_break(counted, true), polls_until_break(called, false));
  EXPECT_EQ(counted.elapsed_us(), called.elapsed_us());
  EXPECT_GE(counted.elapsed_us(), 12'345);
}

TEST(QuietPolls, OtherPollsAndClockReadsSeeTheCountedPolls) {
  HeadlessHost host(testing::virtual_host_options(), {}, nullptr);
  for (int poll = 0; poll < 1000; ++poll)
    ASSERT_FALSE(host.poll_break_flag());
  EXPECT_EQ(host.elapsed_us(), 1000 * virtual_poll_step_us);
  // Asking for keys is a poll too and costs its own step on top of the counted ones.
  host.keys_pending();
  EXPECT_EQ(host.elapsed_us(), 1001 * virtual_poll_step_us);
  EXPECT_FALSE(host.poll_break_flag());
  EXPECT_EQ(host.elapsed_us(), 1002 * virtual_poll_step_us);
}

TEST(QuietPolls, ASignalIsTakenWithinAStretch) {
  HeadlessHost host(testing::virtual_host_options(), {}, nullptr);
  for (int poll = 0; poll < 10; ++poll)
    ASSERT_FALSE(host.poll_break_flag());
  HostSignals::note_interrupt();
  int polls = 1;
  // The flag may wait for the rest of the granted stretch, but must be up by the first poll after
  // a full one.
  while (!host.poll_break_flag())
    ASSERT_LE(++polls, quiet_stretch_polls + 1);
  host.clear_break_flag();
  EXPECT_FALSE(host.poll_break_flag());
}

}  // namespace
}  // namespace kemu::platform
