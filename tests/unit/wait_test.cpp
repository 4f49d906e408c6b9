// The wait argument rules, the short and long wait regimes, the keys that end waits, and
// pause, all on the virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/executor.h"
#include "core/loader.h"
#include "core/process_exit.h"
#include "host/timing.h"
#include "host/wait_pause.h"
#include "platform/clock/host_clock.h"
#include "test_host.h"

namespace kemu::host {
namespace {

using platform::HostClock;

constexpr std::int64_t unit_us = 40 * platform::polling_pass_us;  // after calibration
// What the few polls at the end of a wait add to its length.
constexpr std::int64_t poll_slack_us = 200;

struct WaitArgumentCase {
  std::string line;
  std::uint16_t wait_count;
  WaitMode mode;
};

class WaitArguments : public ::testing::TestWithParam<WaitArgumentCase> {};

TEST_P(WaitArguments, GiveCountAndMode) {
  testing::TestHost test_host;
  core::Interpreter& interpreter = test_host.interpreter();
  interpreter.program.start();
  ASSERT_EQ(0, core::compile_line(interpreter, GetParam().line, 1));
  const auto& args = core::arguments_of<WaitArgs>(*interpreter.program.tail());
  EXPECT_EQ(GetParam().wait_count, args.wait_count);
  EXPECT_EQ(GetParam().mode, args.mode);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaitArguments,
                         ::testing::Values(WaitArgumentCase{"wait 1000\n", 1000, WaitMode::once},
                                           WaitArgumentCase{"wait 0\n", 0, WaitMode::once},
                                           WaitArgumentCase{"wait 500,on\n", 500, WaitMode::on},
                                           WaitArgumentCase{"wait 500 , O N \n", 500, WaitMode::on},
                                           WaitArgumentCase{"wait 800,key\n", 800, WaitMode::key},
                                           WaitArgumentCase{"wait 5,KEY\n", 5, WaitMode::key},
                                           WaitArgumentCase{"wait 3,off\n", 3, WaitMode::off},
                                           WaitArgumentCase{"wait 5 key\n", 5, WaitMode::once},
                                           WaitArgumentCase{"wait 5,keys\n", 5, WaitMode::once},
                                           WaitArgumentCase{"wait 5,\n", 5, WaitMode::once},
                                           WaitArgumentCase{"wait 1,2,on\n", 1, WaitMode::once},
                                           WaitArgumentCase{"wait 500,on ; comment\n", 500,
                                                            WaitMode::once},
                                           WaitArgumentCase{"wait 12ab\n", 12, WaitMode::once},
                                           WaitArgumentCase{"wait 70000\n", 4464, WaitMode::once},
                                           WaitArgumentCase{"wait 65536,on\n", 0, WaitMode::on},
                                           WaitArgumentCase{"wait 4294967297\n", 1, WaitMode::once},
                                           WaitArgumentCase{"wait on\n", 0, WaitMode::on},
                                           WaitArgumentCase{"wait O n\n", 0, WaitMode::on},
                                           WaitArgumentCase{"wait off\n", 0, WaitMode::off},
                                           WaitArgumentCase{"wait KEY\n", 0, WaitMode::key},
                                           WaitArgumentCase{"wait -5\n", 0, WaitMode::once},
                                           WaitArgumentCase{"wait x500\n", 0, WaitMode::once},
                                           WaitArgumentCase{"wait  \n", 0, WaitMode::once}));

TEST(WaitArguments, NoArgumentIsASyntaxError) {
  testing::TestHost test_host;
  core::Interpreter& interpreter = test_host.interpreter();
  interpreter.program.start();
  EXPECT_EQ(-1, core::compile_line(interpreter, "wait\n", 4));
  EXPECT_EQ(-1, core::compile_line(interpreter, "wait \n", 5));
  EXPECT_EQ("\r\n 4:syntax error.\r\n\r\n 5:syntax error.\r\n", test_host.console());
}

// A calibrated interpreter at a known host time, with keys typed at times given from then on.
class Waits : public ::testing::Test {
 protected:
  void start(const std::string& keys = "") {
    test_host_.emplace(keys);
    calibrate_clock(interpreter());
    start_us_ = interpreter().host.elapsed_us();
  }
  core::Interpreter& interpreter() { return test_host_->interpreter(); }
  std::int64_t elapsed_since_start() { return interpreter().host.elapsed_us() - start_us_; }
  std::uint64_t tick_now() { return interpreter().host.read_ticks(); }

  std::optional<testing::TestHost> test_host_;
  std::int64_t start_us_ = 0;
};

TEST_F(Waits, ShortWaitsLastCalibratedUnits) {
  for (const std::uint16_t n : {0, 1, 2, 50, 54, 55, 98, 99}) {
    start();
    EXPECT_EQ(0, wait_time(interpreter(), n));
    EXPECT_GE(elapsed_since_start(), n * unit_us) << "wait " << n;
    EXPECT_LE(elapsed_since_start(), n * unit_us + poll_slack_us) << "wait " << n;
  }
}

// A long wait ends at the (n / 55 + 1)-th tick edge after the tick it started in.
TEST_F(Waits, LongWaitsEndAtTickEdges) {
  for (const std::uint16_t n : {100, 109, 110, 164, 165, 500, 1000, 3000, 65535}) {
    start();
    const std::uint32_t start_tick = interpreter().host.read_ticks();
    EXPECT_EQ(0, wait_time(interpreter(), n));
    const std::uint32_t end_tick = start_tick + n / 55u + 1;
    const std::int64_t edge_us = HostClock::us_for_tick(end_tick);
    const std::int64_t end_us = interpreter().host.elapsed_us();
    EXPECT_GE(end_us, edge_us) << "wait " << n;
    EXPECT_LE(end_us, edge_us + poll_slack_us) << "wait " << n;
  }
}

// The two regimes do not join up: wait 99 lasts about 160 ms, wait 100 one or two ticks.
TEST_F(Waits, TheRegimesSplitAtOneHundred) {
  start();
  wait_time(interpreter(), 99);
  EXPECT_NEAR(158'400, elapsed_since_start(), poll_slack_us);
  start();
  wait_time(interpreter(), 100);
  EXPECT_GT(elapsed_since_start(), 54'900);
  EXPECT_LT(elapsed_since_start(), 110'000);
  start();
  wait_time(interpreter(), 1000);
  EXPECT_GT(elapsed_since_start(), 988'000);
  EXPECT_LT(elapsed_since_start(), 1'044'000);
}

struct KeyedWaitCase {
  const char* what;
  std::string keys;  // typed at times after the calibration, which ends at 165 ms
  std::uint16_t n;
  int result;
  std::int64_t ends_near_us;  // measured from the start of the wait
  bool break_flag;
};

class KeyedWaits : public Waits, public ::testing::WithParamInterface<KeyedWaitCase> {};

TEST_P(KeyedWaits, EndAsTheKeysSay) {
  const KeyedWaitCase& c = GetParam();
  start(c.keys);
  // The keys are typed at 300 ms and later; the wait starts at 200 ms.
  interpreter().host.idle_until_us(200'000);
  start_us_ = interpreter().host.elapsed_us();
  EXPECT_EQ(c.result, wait_time(interpreter(), c.n)) << c.what;
  EXPECT_NEAR(static_cast<double>(c.ends_near_us), static_cast<double>(elapsed_since_start()),
              2000.0)
      << c.what;
  EXPECT_EQ(c.break_flag, interpreter().host.break_flag()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyedWaits,
    ::testing::Values(
        KeyedWaitCase{"key before a long wait ends it at once", "@180 a", 500, 0, 0, false},
        KeyedWaitCase{"key before a short wait is discarded", "@180 a", 50, 0, 50 * unit_us, false},
        KeyedWaitCase{"key ends a long wait", "@300 a", 1000, 0, 100'000, false},
        KeyedWaitCase{"key ends a short wait", "@250 a", 90, 0, 50'000, false},
        KeyedWaitCase{"function key ends a long wait", "@300 f1", 1000, 0, 100'000, false},
        KeyedWaitCase{"function key does not end a short wait", "@250 f1", 90, 0, 90 * unit_us,
                      false},
        KeyedWaitCase{"Ctrl-C only ends a long wait", "@300 ctrl-c", 1000, 0, 100'000, false},
        KeyedWaitCase{"Ctrl-C breaks off a short wait", "@250 ctrl-c", 90, -1, 50'000, false},
        KeyedWaitCase{"Ctrl-Break breaks off a long wait", "@300 ctrl-break", 1000, -1, 100'000,
                      true},
        KeyedWaitCase{"Ctrl-Break breaks off a short wait at once", "@251 ctrl-break", 90, -1,
                      51'000, true}));

TEST_F(Waits, WaitForKeyGivesTheFirstCharacterAfterItStarts) {
  start("@180 \"a\" @300 f1 @400 f2 \"b\" @500 \"c\"");
  interpreter().host.idle_until_us(200'000);
  EXPECT_EQ('c', wait_for_key(interpreter()))
      << "a came before the wait; f2 was taken and b flushed with it";
  EXPECT_NEAR(500'000, interpreter().host.elapsed_us(), 200);
}

TEST_F(Waits, WaitForKeyIsBrokenOffByCtrlCAndCtrlBreak) {
  start("@300 ctrl-c");
  EXPECT_EQ(-1, wait_for_key(interpreter()));
  EXPECT_FALSE(interpreter().host.break_flag());
  start("@300 ctrl-break");
  EXPECT_EQ(-1, wait_for_key(interpreter()));
  EXPECT_TRUE(interpreter().host.break_flag());
}

// Untimed keys are typed at the first look at the keyboard, and a +MS after them counts from
// that moment, so the pause's own flush does not take them.
TEST_F(Waits, UntimedKeysArriveAtTheFirstLookAtTheKeyboard) {
  start("space +500 enter");
  interpreter().host.idle_until_us(200'000);
  EXPECT_EQ(' ', wait_for_key(interpreter()));
  const std::int64_t first_look_us = interpreter().host.elapsed_us();
  EXPECT_EQ('\r', wait_for_key(interpreter()));
  EXPECT_NEAR(static_cast<double>(first_look_us + 500'000),
              static_cast<double>(interpreter().host.elapsed_us()), 200.0);
}

// Without a window a wait no typed key can end stops the script, said once on stderr and
// not counted as a fault.
TEST_F(Waits, WaitForKeyWithNoKeyLeftEndsTheScript) {
  start("@300 a");
  EXPECT_EQ('a', wait_for_key(interpreter()));
  std::vector<std::string> told;
  interpreter().errors.set_fault_listener(
      [&](const core::Fault& fault) { told.push_back(core::diagnostic_line(fault)); });
  EXPECT_THROW(wait_for_key(interpreter()), core::ScriptEnd);
  EXPECT_EQ(1u, told.size());
  EXPECT_EQ(0u, interpreter().errors.fault_count());
}

// After midnight the tick count is set back, and a wait running across it ends there.
TEST_F(Waits, LongWaitEndsAtMidnight) {
  start();
  const std::int64_t midnight_us = HostClock::us_for_tick(platform::bios_ticks_per_day);
  interpreter().host.idle_until_us(midnight_us - 100'000);
  EXPECT_EQ(0, wait_time(interpreter(), 5000));
  EXPECT_GE(interpreter().host.elapsed_us(), midnight_us);
  EXPECT_LE(interpreter().host.elapsed_us(), midnight_us + poll_slack_us);
}

// Days later the waits still jump straight to their tick edge.
TEST_F(Waits, LongWaitsKeepTheirLengthAfterMidnight) {
  start();
  const std::uint64_t three_days = 3ull * platform::bios_ticks_per_day;
  interpreter().host.idle_until_us(HostClock::us_for_tick(three_days + 7) + 1);
  EXPECT_EQ(7u, interpreter().host.read_ticks());
  EXPECT_EQ(0, wait_time(interpreter(), 1000));
  const std::int64_t edge_us = HostClock::us_for_tick(three_days + 7 + 19);
  EXPECT_GE(interpreter().host.elapsed_us(), edge_us);
  EXPECT_LE(interpreter().host.elapsed_us(), edge_us + poll_slack_us);
}

struct WaitScriptCase {
  std::string script;
  WaitMode auto_wait_mode;
  std::uint16_t auto_wait_time;
};

class WaitSettings : public ::testing::TestWithParam<WaitScriptCase> {};

TEST_P(WaitSettings, OnlyOnStoresTheTime) {
  testing::TestHost test_host;
  core::Interpreter& interpreter = test_host.interpreter();
  interpreter.program.start();
  std::uint16_t line = 0;
  for (std::size_t at = 0; at < GetParam().script.size();) {
    const std::size_t end = GetParam().script.find('\n', at) + 1;
    ASSERT_EQ(0, core::compile_line(interpreter, GetParam().script.substr(at, end - at), ++line));
    at = end;
  }
  EXPECT_EQ(0, core::run_program(interpreter));
  EXPECT_EQ(GetParam().auto_wait_mode, interpreter.timing.auto_wait_mode);
  EXPECT_EQ(GetParam().auto_wait_time, interpreter.timing.auto_wait_time);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitSettings,
    ::testing::Values(WaitScriptCase{"wait 5\n", WaitMode::off, 0},
                      WaitScriptCase{"wait 500,on\n", WaitMode::on, 500},
                      WaitScriptCase{"wait 500,on\nwait off\n", WaitMode::off, 500},
                      WaitScriptCase{"wait 500,on\nwait 800,key\n", WaitMode::key, 500},
                      WaitScriptCase{"wait 500,on\nwait on\n", WaitMode::on, 0},
                      WaitScriptCase{"wait 500,on\nwait 900,off\n", WaitMode::off, 500},
                      WaitScriptCase{"wait key\nwait 7\n", WaitMode::key, 0}));

// The one test on the real clock: a long wait sleeps instead of spinning. Starting halfway
// through a tick, wait 1000 ends 18.5 ticks (1016 ms) later.
TEST(RealClockWait, ThousandTakesASecondAndNextToNoProcessorTime) {
  platform::HostOptions options;
  options.clock_mode = platform::ClockMode::real;
  options.console_mirror = platform::ConsoleMirror::off;
  platform::HeadlessHost host(options, {}, nullptr);
  core::Interpreter interpreter(host);
  const std::int64_t halfway_us = HostClock::us_for_tick(1) + HostClock::us_for_tick(1) / 2;
  while (host.elapsed_us() < halfway_us)
    host.idle_until_us(halfway_us);
  const auto wall_start = std::chrono::steady_clock::now();
  const std::clock_t processor_start = std::clock();
  EXPECT_EQ(0, wait_time(interpreter, 1000));
  const double processor_s = static_cast<double>(std::clock() - processor_start) / CLOCKS_PER_SEC;
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_start;
  EXPECT_GE(wall.count(), 0.98);
  // A busy machine may wake the sleeper late; the tick arithmetic itself is checked on the
  // virtual clock.
  EXPECT_LE(wall.count(), 1.25);
  EXPECT_LT(processor_s, 0.05 * wall.count());
  std::printf("wait 1000: %.4f s of wall time, %.4f s of processor time\n", wall.count(),
              processor_s);
}

}  // namespace
}  // namespace kemu::host
