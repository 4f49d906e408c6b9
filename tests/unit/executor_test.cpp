// The execution loop and the label index: one poll of the host per statement, jumps that
// find the first definition, and missing labels reported only when the jump runs.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "core/executor.h"
#include "core/loader.h"
#include "test_host.h"

namespace kemu::core {
namespace {

class Executor : public ::testing::Test {
 protected:
  Executor() {
    interpreter().variables.set_extra_count(0);
    interpreter().program.start();
  }
  Interpreter& interpreter() { return test_host_.interpreter(); }
  void compile(const std::vector<std::string>& lines) {
    std::uint16_t line_number = 0;
    for (const std::string& line : lines)
      ASSERT_EQ(0, compile_line(interpreter(), line + "\n", ++line_number)) << line;
  }

  testing::TestHost test_host_;
};

// Each statement run is one look at the Ctrl-Break flag, which moves the virtual clock 20 us.
TEST_F(Executor, EveryStatementPollsOnce) {
  compile({"for i=1 to 3", "a=a+i", "if a>100 then never", "gosub s", "next i", "goto done", ":s",
           "return", ":done", "end"});
  const std::int64_t before_us = test_host_.host().elapsed_us();
  EXPECT_EQ(0, run_program(interpreter()));
  // Three rounds of for, a=, if, gosub, :s, return and next; then goto, :done and end.
  EXPECT_EQ(24 * 20, test_host_.host().elapsed_us() - before_us);
  EXPECT_EQ("", test_host_.console());
}

// Compiling the three lines polls three times (60 us); the run's polls come at 80, 100, ...
// us, and the 47th, at 1000 us, finds the Ctrl-Break typed at 1 ms: 46 statements have run,
// fifteen rounds of three and the label of the sixteenth.
TEST(ExecutorBreak, TypedCtrlBreakEndsTheRunAtThePollItArrivesIn) {
  testing::TestHost test_host("@1 ctrl-break");
  Interpreter& interpreter = test_host.interpreter();
  interpreter.variables.set_extra_count(0);
  interpreter.program.start();
  ASSERT_EQ(0, compile_line(interpreter, ":top\n", 1));
  ASSERT_EQ(0, compile_line(interpreter, "n=n+1\n", 2));
  ASSERT_EQ(0, compile_line(interpreter, "goto top\n", 3));
  EXPECT_EQ(-1, run_program(interpreter));
  EXPECT_EQ(1000, test_host.host().elapsed_us());
  EXPECT_EQ(15, interpreter.variables.get_numeric('n' - 'a'));
  EXPECT_FALSE(test_host.host().break_flag());
}

// The signal is taken at the host's next look, which comes after a stretch of polls at most.
TEST_F(Executor, InterruptSignalIsACtrlBreakWithinAStretchOfPolls) {
  compile({":top", "goto top"});
  const std::int64_t before_us = test_host_.host().elapsed_us();
  std::raise(SIGINT);
  EXPECT_EQ(-1, run_program(interpreter()));
  EXPECT_LE(test_host_.host().elapsed_us() - before_us,
            (platform::quiet_stretch_polls + 1) * platform::virtual_poll_step_us);
}

TEST_F(Executor, JumpsReachTheFirstDefinitionEvenAfterTheListChanges) {
  compile({"goto twice", ":twice", "debug a", "end", ":twice", "a=5"});
  EXPECT_EQ(0, run_program(interpreter()));
  EXPECT_EQ("a=0\r\n", test_host_.console());
  // A label added in front after the first run is found by the next one.
  interpreter().program.start();
  compile({"goto later", ":later", "debug b", "end"});
  EXPECT_EQ(0, run_program(interpreter()));
  EXPECT_EQ("a=0\r\nb=0\r\n", test_host_.console());
}

TEST_F(Executor, MissingLabelIsReportedWhenTheJumpRuns) {
  interpreter().errors.set_script_name("demo.kem");
  compile({"debug a", "if a=1 then nowhere", "gosub elsewhere", "debug b"});
  EXPECT_EQ(0, run_program(interpreter()));
  EXPECT_EQ("a=0\r\n\r\ndemo.kem 3:elsewhere <---cannot find label.\r\n", test_host_.console());
}

}  // namespace
}  // namespace kemu::core
