// The run sequence and the timing base on the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/errors.h"
#include "core/run_sequence.h"
#include "host/timing.h"
#include "test_host.h"

namespace kemu::core {
namespace {

// Drives clock calibration, whole script runs, error texts and the usage switch check, and reads
// the outcome from return values, the interpreter and the captured console. A TestHost supplies
// the interpreter; its optional key script, such as "@80 ctrl-break", places a break at a virtual
// time in milliseconds, so it comes at the same point in each run. Scripts go to the temporary
// directory because run_script takes a path, and the calling test removes them.
std::string write_script(const std::string& name, const std::string& text) {
  const auto path = std::filesystem::temp_directory_path() / name;
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // path is returned; binary mode keeps the line ends as given.
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

TEST(Calibration, MeasuresANormalClockPalmtop) {
  testing::TestHost test_host;
  host::calibrate_clock(test_host.interpreter());
  // Two ticks of 54.9 ms hold 2746 passes of 40 us: 40 passes a short-wait unit.
  EXPECT_EQ(40u, test_host.interpreter().timing.loop_count);
  EXPECT_FALSE(test_host.interpreter().timing.double_clock);
}

TEST(Calibration, CtrlBreakLeavesTheRawCount) {
  testing::TestHost test_host("@80 ctrl-break");
  host::calibrate_clock(test_host.interpreter());
  // Counting began at the first tick edge (54.9 ms) and stopped at the break (80 ms, and
  // the few polls that notice it); the count stays undivided.
  EXPECT_NEAR((80000.0 - 54926.0) / 40.0, test_host.interpreter().timing.loop_count, 2.0);
}

TEST(RunScript, CtrlBreakWhileCompilingRunsNothingAndStops) {
  std::string text;
  // Enough lines to keep the compiler busy at 200 ms; the debug line at the end would print if
  // anything ran.
  for (int i = 0; i < 20000; ++i)
    text += "a=a+1\n";
  text += "debug a\n";
  const std::string path = write_script("kemu_break_while_compiling.kem", text);
  testing::TestHost test_host("@200 ctrl-break");
  EXPECT_EQ(-1, run_script(test_host.interpreter(), path));
  EXPECT_EQ("", test_host.console());
  std::filesystem::remove(path);
}

TEST(RunScript, EveryScriptStartsWithFreshVariables) {
  // The variable is printed before it is set, so a 7 left over from the first run would show in
  // the second.
  const std::string path = write_script("kemu_fresh.kem", "debug a\na=7\ndefm 3\nz(1)=2\n");
  testing::TestHost test_host;
  EXPECT_EQ(0, run_script(test_host.interpreter(), path));
  EXPECT_EQ(0, run_script(test_host.interpreter(), path));
  EXPECT_EQ("a=0\r\na=0\r\n", test_host.console());
  EXPECT_EQ(0, test_host.interpreter().variables.get_numeric(0)) << "blocks released after the run";
  std::filesystem::remove(path);
}

TEST(ErrorMessages, JapaneseTextsAreShiftJis) {
  EXPECT_EQ("IF\x95\xb6\x82\xcc\x8f\xf0\x8c\x8f\x8e\xae\x82\xaa\x88\xd9\x8f\xed\x82\xc5\x82\xb7.",
            error_message(0x103));
  EXPECT_EQ(std::string("\x96\xb3\x8c\xf8\x82\xc8\x92\x6c\x82\xaa\x8e\x77\x92\xe8\x82\xb3\x82\xea"
                        "\x82\xc4\x82\xa2\x82\xdc\x82\xb7."),
            error_message(0x105));
  // An unknown code gives an empty text, which is why report_code writes just the line end for it.
  EXPECT_EQ("", error_message(3));
}

TEST(ErrorReporter, UnknownCodeWritesOnlyTheLineEnd) {
  testing::TestHost test_host;
  EXPECT_EQ(-1, test_host.interpreter().errors.report_code(3));
  EXPECT_EQ("\r\n", test_host.console());
}

// names_from bounds the arguments looked at: "-?" counts with 1 but not with 0. A name ends the
// search earlier, so "-h" after "a.kem" does not count.
struct UsageOnlyCase {
  std::vector<std::string> arguments;
  std::size_t names_from;
  bool usage_only;
};

class UsageOnly : public ::testing::TestWithParam<UsageOnlyCase> {};

TEST_P(UsageOnly, WhenTheUsageSwitchComesBeforeAnyName) {
  EXPECT_EQ(GetParam().usage_only, usage_only(GetParam().arguments, GetParam().names_from));
}

INSTANTIATE_TEST_SUITE_P(Cases, UsageOnly,
                         ::testing::Values(
                             UsageOnlyCase{
                                 {"-?"},
                                 1, true
},
                             UsageOnlyCase{{"-x", "/H", "a.kem"}, 3, true},
                             UsageOnlyCase{{"a.kem", "-h"}, 2, false},
                             UsageOnlyCase{{"-?"}, 0, false}, UsageOnlyCase{{"-x"}, 1, false},
                             UsageOnlyCase{{}, 0, false}));

}  // namespace
}  // namespace kemu::core
