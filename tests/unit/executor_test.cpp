// The execution loop and the label index: one poll of the host per statement, jumps that
// find the first definition, and missing labels reported only when the jump runs.
#include <gtest/gtest.h>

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
