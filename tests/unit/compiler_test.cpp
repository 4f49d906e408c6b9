// The dispatcher: which statement a line becomes, with which argument text and line number.
#include <gtest/gtest.h>

#include <optional>

#include "core/jumps.h"
#include "core/loader.h"
#include "core/statement_table.h"
#include "test_host.h"

namespace kemu::core {
namespace {

// Checks how one script line becomes a program node, or an error on the console. argument_text is
// tested alone first; the Dispatcher fixture then compiles single lines into a started, empty
// program and looks at the return value, the last node and the exact console text. The last tests
// walk the statement table to see that keyword lookup and handler lookup lead back to its rows.
struct ArgumentTextCase {
  std::string line;
  std::optional<std::string> expected;
};

class ArgumentText : public ::testing::TestWithParam<ArgumentTextCase> {};

TEST_P(ArgumentText, IsTheRestOfTheLineAfterTheFirstWord) {
  const std::string& line = GetParam().line;
  // The word ends at the first blank, tab or newline, or at the end of the line if there is none;
  // for "goto x\n" that is index 4.
  const std::size_t word_end =
      line.find_first_of(" \t\n") == std::string::npos ? line.size() : line.find_first_of(" \t\n");
  EXPECT_EQ(GetParam().expected, argument_text(line, word_end));
}

// One blank before the newline counts as no argument, two give an empty one. The difference
// matters to jumps: "gosub \n" is refused, but "goto  \n" compiles with an empty target.
INSTANTIATE_TEST_SUITE_P(Cases, ArgumentText,
                         ::testing::Values(ArgumentTextCase{"goto x\n", "x"},
                                           ArgumentTextCase{"goto\n", std::nullopt},
                                           ArgumentTextCase{"goto \n", std::nullopt},
                                           ArgumentTextCase{"goto  \n", ""},
                                           ArgumentTextCase{"goto", std::nullopt},
                                           ArgumentTextCase{"goto\t  Big Top ; c\n", "Big Top ; c"},
                                           ArgumentTextCase{"goto x", "x"}));

class Dispatcher : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so nodes and console text do not carry over.
  Dispatcher() { interpreter().program.start(); }
  Interpreter& interpreter() { return test_host_.interpreter(); }
  int compile(const std::string& line, std::uint16_t line_number = 1) {
    return compile_line(interpreter(), line, line_number);
  }
  // A line can return 0 without adding a node, as rem does, and this then still gives the node
  // before it.
  const ProgramNode* last() { return interpreter().program.tail(); }

  testing::TestHost test_host_;
};

TEST_F(Dispatcher, KeywordsMatchInAnyCaseAsWholeFirstWords) {
  for (const char* line : {"GOTO x\n", "Goto x\n", "goto x\n"}) {
    ASSERT_EQ(0, compile(line));
    EXPECT_EQ(StatementCode::go_to, last()->code) << line;
  }
  EXPECT_EQ(-1, compile("remark\n", 7));
  // The exact match also shows that the three goto lines printed nothing.
  EXPECT_EQ("\r\n 7:syntax error.\r\n", test_host_.console());
}

TEST_F(Dispatcher, RemLinesMakeNoNode) {
  EXPECT_EQ(0, compile("REM anything at all\n"));
  EXPECT_EQ(0u, interpreter().program.size());
}

TEST_F(Dispatcher, KeywordWinsOverAssignment) {
  ASSERT_EQ(0, compile("end = 5\n"));
  EXPECT_EQ(StatementCode::end, last()->code);
  // With no blank the first word is the whole "end=5", which matches no keyword. The size of 1 is
  // the node of the line before.
  ASSERT_EQ(0, compile("end=5\n"));  // no keyword: an assignment to two letters, dropped
  EXPECT_EQ(1u, interpreter().program.size());
}

struct LabelCase {
  std::string line;
  std::string name;
};

// Dispatcher is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class LabelLines : public Dispatcher, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(LabelLines, DefineTheFirstRunOfNonColons) {
  ASSERT_EQ(0, compile(GetParam().line));
  ASSERT_EQ(StatementCode::label, last()->code);
  EXPECT_EQ(GetParam().name, arguments_of<LabelArgs>(*last()).name);
}

// Leading colons are skipped, capitals are lowered, a blank ends the name, and the 20 letters of
// the last case are cut to 16.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelLines,
    ::testing::Values(LabelCase{":start\n", "start"}, LabelCase{"start:\n", "start"},
                      LabelCase{"::START\n", "start"}, LabelCase{"a:b\n", "a"},
                      LabelCase{"x y:\n", "x"},
                      LabelCase{":abcdefghijklmnopqrst\n", "abcdefghijklmnop"}));

TEST_F(Dispatcher, LoneColonIsASyntaxError) {
  // The blank right after the colon leaves no name, unlike ":start".
  EXPECT_EQ(-1, compile(": start\n", 3));
  EXPECT_EQ("\r\n 3:syntax error.\r\n", test_host_.console());
}

TEST_F(Dispatcher, NoStatementIsASyntaxError) {
  // 40000 is above 32767, so a line number printed as a signed 16-bit value would show as -25536.
  EXPECT_EQ(-1, compile("foo bar\n", 40000));
  EXPECT_EQ("\r\n 40000:syntax error.\r\n", test_host_.console());
}

struct TargetCase {
  std::string line;
  std::string target;
};

class JumpTargets : public Dispatcher, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(JumpTargets, AreLowercasedAndEndAtSpaceOrComment) {
  ASSERT_EQ(0, compile(GetParam().line));
  EXPECT_EQ(GetParam().target, arguments_of<JumpArgs>(*last()).target.name);
}

// A tab ends the first word of a line but not a target: "a\tb" stays whole.
INSTANTIATE_TEST_SUITE_P(Cases, JumpTargets,
                         ::testing::Values(TargetCase{"goto Start\n", "start"},
                                           TargetCase{"goto top ; again\n", "top"},
                                           TargetCase{"gosub ;'x'y\n", "x"},
                                           TargetCase{"goto a\tb\n", "a\tb"},
                                           TargetCase{"goto  \n", ""}));

TEST_F(Dispatcher, JumpWithoutTextIsASyntaxError) {
  EXPECT_EQ(-1, compile("goto\n"));
  EXPECT_EQ(-1, compile("gosub \n"));
}

TEST_F(Dispatcher, FindLabelTakesTheFirstDefinition) {
  ASSERT_EQ(0, compile(":twice\n", 1));
  ASSERT_EQ(0, compile(":twice\n", 2));
  // The differing line numbers tell the two definitions apart; the 9 is the line that the failed
  // lookup below names in its message.
  const ProgramNode* found = find_label(interpreter(), "twice", 9);
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(1, found->line_number);
  EXPECT_EQ(nullptr, find_label(interpreter(), "none", 9));
  EXPECT_EQ("\r\n 9:none <---cannot find label.\r\n", test_host_.console());
}

TEST(StatementTable, EveryKeywordRowIsFoundAndCompilable) {
  for (const StatementRow& row : statement_rows()) {
    if (row.keyword.empty() || row.keyword == "rem") continue;
    // Compares addresses, so the lookup must return this very row, and two rows with the same
    // keyword would fail.
    EXPECT_EQ(&row, find_keyword(row.keyword)) << row.keyword;
    EXPECT_NE(nullptr, row.compile) << row.keyword;
  }
  EXPECT_EQ(nullptr, find_keyword("remark"));
}

TEST(StatementTable, HandlersCoverTheCodesThatCompile) {
  for (const StatementRow& row : statement_rows()) {
    if (row.handler) {
      // The lookup goes by code alone, so rows that share a code must also share their handler.
      EXPECT_EQ(row.handler, handler_for(row.code)) << row.keyword;
    }
  }
  // A code may have no handler at all, which differs from reserved_9, whose handler is
  // run_no_operation.
  EXPECT_EQ(nullptr, handler_for(StatementCode::reserved_32));
  EXPECT_EQ(run_no_operation, handler_for(StatementCode::reserved_9));
}

}  // namespace
}  // namespace kemu::core
