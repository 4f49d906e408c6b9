// The expression evaluator on the cases that fix its grammar, wrap-around and quirks.
#include <gtest/gtest.h>

#include "test_host.h"
#include "vars/expression.h"

namespace kemu::vars {
namespace {

class Expressions : public ::testing::Test {
 protected:
  // With an extra count of 0 the variables end at z, number 25, so z(1) in the tables has nothing
  // to reach and reads 0. The test of extra variables raises the count itself.
  Expressions() { interpreter().variables.set_extra_count(0); }
  core::Interpreter& interpreter() { return test_host_.interpreter(); }
  std::int32_t evaluate(const std::string& text) {
    return evaluate_expression(interpreter(), text);
  }

  testing::TestHost test_host_;
};

// The value is the result expected while a is 1 and b is 7.
struct ExpressionCase {
  std::string text;
  std::int32_t value;
};

class ExpressionValues : public Expressions,
                         public ::testing::WithParamInterface<ExpressionCase> {};

// The body runs once per table row on a fixture of its own, so no row sees variables or console
// text left by another. The empty console is part of the check: even the malformed rows must give
// their value without a message.
TEST_P(ExpressionValues, Evaluate) {
  interpreter().variables.set_numeric(0, 1);  // a
  interpreter().variables.set_numeric(1, 7);  // b
  EXPECT_EQ(GetParam().value, evaluate(GetParam().text)) << GetParam().text;
  EXPECT_EQ("", test_host_.console());
}

// Equal operators group to the left, so 8/2/2 is 2, and division cuts towards zero, so 7/-2 is -3.
// Results wrap at 32 bits: 65536*65536 is 2^32 and gives 0, and 4294967297 is 2^32+1 and gives 1.
// The last row divides the lowest value by -1; its true quotient does not fit, and plain signed
// division in C++ leaves that case undefined, so the evaluator has to handle it.
INSTANTIATE_TEST_SUITE_P(Arithmetic, ExpressionValues,
                         ::testing::Values(ExpressionCase{"2+3*4", 14},
                                           ExpressionCase{"(2+3)*4", 20},
                                           ExpressionCase{"8/2/2", 2}, ExpressionCase{"2-3-4", -5},
                                           ExpressionCase{"-2*3", -6}, ExpressionCase{"2*-3", -6},
                                           ExpressionCase{"2--3", 5}, ExpressionCase{"2+-+-3", 5},
                                           ExpressionCase{"7/-2", -3}, ExpressionCase{"-7/2", -3},
                                           ExpressionCase{"40000", 40000},
                                           ExpressionCase{"65536*65536", 0},
                                           ExpressionCase{"4294967297", 1},
                                           ExpressionCase{"-2147483647-1", -2147483647 - 1},
                                           ExpressionCase{"(-2147483647-1)/-1", -2147483647 - 1}));

// A number in parentheses is an offset from the named variable: a(1) is b, b(-1) is a, and a(a)*2
// is b*2, or 14. An offset that leaves the range gives 0, and so does the capital A.
INSTANTIATE_TEST_SUITE_P(Variables, ExpressionValues,
                         ::testing::Values(ExpressionCase{"a", 1}, ExpressionCase{"a+b", 8},
                                           ExpressionCase{"a(1)", 7}, ExpressionCase{"b(-1)", 1},
                                           ExpressionCase{"a(-1)", 0}, ExpressionCase{"z(1)", 0},
                                           ExpressionCase{"A", 0}, ExpressionCase{"a(a)*2", 14}));

// Text left over after an expression turns the whole result into 0, even one trailing blank. A
// missing operand counts as 0, so 2+*3 is 2+0. An unknown name after an operator repeats the value
// to its left: 5+ab is 5+5.
INSTANTIATE_TEST_SUITE_P(Quirks, ExpressionValues,
                         ::testing::Values(ExpressionCase{"@(0)", 0}, ExpressionCase{"1+@(0)", 0},
                                           ExpressionCase{"5a", 0}, ExpressionCase{"1.5", 0},
                                           ExpressionCase{"1 2", 0}, ExpressionCase{"1 ", 0},
                                           ExpressionCase{"", 0}, ExpressionCase{"5*", 0},
                                           ExpressionCase{"2+*3", 2}, ExpressionCase{"(5*)+1", 1},
                                           ExpressionCase{"5+ab", 10}, ExpressionCase{"ab", 0},
                                           ExpressionCase{"b+xy(", 14},
                                           ExpressionCase{"fcnt", 0xFFFF}));

TEST_F(Expressions, MissingParenthesisIsReportedAndEvaluationGoesOn) {
  interpreter().errors.set_script_name("demo.kem");
  interpreter().program.append_node(12, core::StatementCode::label);
  interpreter().current_node = interpreter().program.tail();
  EXPECT_EQ(3, evaluate("(1+2"));
  EXPECT_EQ("\r\ndemo.kem 12:syntax error.\r\n", test_host_.console());
}

TEST_F(Expressions, ExtraVariablesAreReachedPastZ) {
  interpreter().variables.set_extra_count(3);
  interpreter().variables.set_numeric(26, 42);
  EXPECT_EQ(42, evaluate("z(1)"));
  EXPECT_EQ(42, evaluate("a(26)"));
}

TEST(RandomGenerator, FollowsTheLinearCongruentialSequence) {
  RandomGenerator random;
  random.seed(1);
  std::uint32_t state = 1;
  for (int i = 0; i < 5; ++i) {
    // Unsigned arithmetic gives the wrap at 2^32 that the sequence needs. From seed 1 the first
    // state is 1103527590, and its bits 16 to 30 give 16838.
    state = state * 1103515245u + 12345u;
    EXPECT_EQ(static_cast<std::int32_t>((state >> 16) & 0x7FFF), random.next());
  }
}

TEST(SystemWords, TimeAndKeyReadTheHost) {
  testing::TestHost test_host("@1 \"x\" f1", 1234567);
  core::Interpreter& interpreter = test_host.interpreter();
  EXPECT_EQ(1234567, evaluate_expression(interpreter, "time"));
  EXPECT_EQ(0, evaluate_expression(interpreter, "key"));
  // The keys are typed at tick 1, so key reads 0 until the clock has been moved there.
  interpreter.host.idle_until_tick(1);
  // Read left to right: the first key is the high part; an extended key gives 0, then its scan
  // code.
  EXPECT_EQ('x' * 256 + 0, evaluate_expression(interpreter, "key*256+keyboard"));
  EXPECT_EQ(0x3B, evaluate_expression(interpreter, "key"));
}

}  // namespace
}  // namespace kemu::vars
