// The executor's fast forms against every statement run through its own routine: the same
// host calls in the same order, the same variables, the same end and the same virtual time,
// for each form and its edges; and each form is chosen where it applies, and only there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fast_forms.h"
#include "statement_differential.h"

namespace kemu::core {
namespace {

using Lines = std::vector<std::string>;

// The name also becomes part of the test's name, and the lines are a script without line ends.
struct DifferentialCase {
  const char* name;
  Lines lines;
};

class FastFormsAgree : public ::testing::TestWithParam<DifferentialCase> {};

// The comparison returns an empty string when both runs agree, so on a failure the test output
// shows the text it returned beside the case's name.
TEST_P(FastFormsAgree, WithTheRoutines) {
  EXPECT_EQ("", testing::compare_script_runs(GetParam().lines)) << GetParam().name;
}

// Only agreement is checked, so a script must make a wrong form visible, mostly by a closing debug
// of its variables. In the comparison case b adds up a power of two for each jump not taken: with
// a at 5 only a>5 and a<5 fail, which leaves 64+128, or 192. In the wrap-around case 70000 is 4464
// once cut to 16 bits, so the jump on d<5000 depends on that cut. The scripts that loop for ever
// rely on the break that ends both runs.
INSTANTIATE_TEST_SUITE_P(
    Scripts, FastFormsAgree,
    ::testing::Values(
        DifferentialCase{
            "counting loop",
            {":top", "i=i+1", "if i<300 then top", "i=0", "j=j+1", "if j<3 then top", "debug i,j"}
},
        DifferentialCase{"every comparison",
                         {"a=5", "if a<6 then l1",  "b=b+1",  ":l1", "if a<=5 then l2", "b=b+2",
                          ":l2", "if a=5 then l3",  "b=b+4",  ":l3", "if a<>4 then l4", "b=b+8",
                          ":l4", "if a>=5 then l5", "b=b+16", ":l5", "if a>4 then l6",  "b=b+32",
                          ":l6", "if a>5 then l7",  "b=b+64", ":l7", "if a<5 then l8",  "b=b+128",
                          ":l8", "debug b"}},
        DifferentialCase{"16-bit wrap-around of sums and comparisons",
                         {"a=32767", "a=a+1", "b=a-1", "c=-32768", "c=c-1", "d=70000",
                          "if d<5000 then small", "d=1", ":small", "e=a+65536",
                          "if a<-32767 then neg", "e=2", ":neg", "debug a,b,c,d,e"}},
        DifferentialCase{"assignments to other variables and constants",
                         {"a=3", "b=a+4", "c=b-10", "d=-7", "e=d", "z=z+1", "debug a,b,c,d,e,z"}},
        DifferentialCase{
            "goto forwards and backwards",
            {"goto b", ":a", "n=n+1", "goto c", ":b", "n=n+10", "goto a", ":c", "debug n"}},
        DifferentialCase{"a missing label is reported when the jump runs",
                         {"i=1", "if i=1 then nowhere", "debug i"}},
        DifferentialCase{"a missing goto target", {"goto nowhere", "debug 1"}},
        DifferentialCase{"gosub and return, nested",
                         {"for i=1 to 5", "gosub s", "next i", "debug n", "end", ":s", "n=n+1",
                          "gosub t", "return", ":t", "n=n+100", "return"}},
        DifferentialCase{"return without gosub", {"a=1", "return", "a=2"}},
        DifferentialCase{"gosub to a missing label", {"gosub nowhere", "a=1"}},
        DifferentialCase{"for loops with constant bounds, up and down",
                         {"for i=1 to 10", "a=a+i", "next i", "for j=10 to 1 step -3", "b=b+j",
                          "next j", "for k=5 to 1", "c=c+1", "next k", "debug a,b,c,i,j,k"}},
        DifferentialCase{"nested loops and a next without its name",
                         {"for j=1 to 4", "for i=1 to 3", "a=a+1", "next", "next j", "debug a"}},
        DifferentialCase{
            "a loop whose variable wraps at its limit",
            {"for i=32760 to 32767", "a=a+1", "if a>20 then out", "next i", ":out", "debug a,i"}},
        DifferentialCase{"a step of 0 runs until the break", {"for i=1 to 5 step 0", "next i"}},
        DifferentialCase{"loops with bounds from variables and expressions",
                         {"n=4", "for i=1 to n", "for k=i to n*2 step n-3", "a=a+k", "next k",
                          "next i", "debug a"}},
        DifferentialCase{"a next of another loop",
                         {"for i=1 to 3", "for j=1 to 2", "next i", "debug i,j"}},
        DifferentialCase{"next without for", {"a=1", "next a", "a=2"}},
        DifferentialCase{"a next whose for above it is not the innermost loop",
                         {"for i=1 to 4", "gosub s", "next i", "debug a", "end", ":s",
                          "for k=1 to 2", "a=a+1", "return"}},
        DifferentialCase{
            "a nameless next reached by a jump from another loop",
            {"for i=1 to 3", "goto other", ":back", "next", "debug a,i,k", "end", ":other",
             "for k=1 to 5", "a=a+1", "if a<4 then back", "next k", "goto back"}},
        DifferentialCase{"a loop variable changed in the body",
                         {"for i=1 to 10", "i=i+2", "a=a+1", "next i", "debug a,i"}},
        DifferentialCase{"an endless loop ends at the break", {":top", "a=a+1", "goto top"}},
        DifferentialCase{"the fast forms on the last line",
                         {"gosub s", "a=a+1", "end", ":s", "b=b+1", "return"}},
        DifferentialCase{"an assignment on the last line", {"a=5", "a=a+1"}},
        DifferentialCase{"statements that reach the host between fast ones",
                         {":top", "a=a+1", "b=ran#", "c=key", "if a<5 then top", "debug a"}},
        DifferentialCase{"division by zero ends the run",
                         {"a=1", "for i=1 to 3", "b=a/(i-2)", "next i"}}),
    [](const auto& test_case) {
      // Test names may hold only letters, digits and underscores, so other characters become
      // underscores: "16-bit" turns into "16_bit". Two case names must still differ after this,
      // because the framework refuses duplicates.
      std::string name;
      // The cast is needed because isalnum is undefined for a negative char.
      for (const char c : std::string(test_case.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// The loops that never end by themselves stop at the same poll in both runs, however soon.
TEST(FastFormsBreak, StopsAtTheSamePollEitherWay) {
  // The conditional jump closes the loop in each round but one: when i has wrapped round to 0 the
  // condition fails, and the goto keeps the script running.
  const Lines endless = {":top", "i=i+1", "if i<>0 then top", "goto top"};
  // One round is three statements, the label, the sum and the jump. The counts 0 to 3 therefore
  // let the break fall at each of them, and 7 and 100 let it fall in later rounds.
  for (const int polls : {0, 1, 2, 3, 7, 100})
    EXPECT_EQ("", testing::compare_script_runs(endless, polls, "@1 ctrl-break")) << polls;
}

// The forms that run a statement's own routine, the only ones of the reference runs.
bool runs_a_routine(FastForm form) {
  // A form not listed counts as a fast one. A new form that runs a statement's own routine has to
  // be added here, or the check of the routines_only choice fails for the lines that get it.
  switch (form) {
    case FastForm::handler:
    case FastForm::numeric_assignment:
    case FastForm::if_then:
    case FastForm::go_to:
    case FastForm::gosub:
    case FastForm::return_from:
    case FastForm::for_loop:
    case FastForm::next:
      return true;
    default:
      return false;
  }
}

// Each pair holds one script line and the form it must get in the default choice.
class FormChoiceOfLine : public ::testing::TestWithParam<std::pair<const char*, FastForm>> {};

TEST_P(FormChoiceOfLine, IsTheFormThatFits) {
  testing::RecordingHost host;
  Interpreter interpreter(host);
  interpreter.program.start();
  // The line under test stands between two helpers. The for above gives "next j" a loop to belong
  // to, and the label below gives the jumps a target that exists.
  testing::compile_lines(interpreter, {"for j=1 to 9", GetParam().first, ":target"});
  // Three nodes mean that each line became exactly one, so instruction 1 below is the line under
  // test.
  ASSERT_EQ(3u, interpreter.program.size()) << GetParam().first;
  // The forms are chosen only after the whole program is compiled, because a jump to :target fits
  // its fast form only if the label further down is already known.
  choose_fast_forms(interpreter);
  EXPECT_EQ(GetParam().second, interpreter.program.instructions()[1].form) << GetParam().first;
  // Choosing again on the same program must replace the earlier forms. A fast form left over from
  // the first choice would fail the next check.
  choose_fast_forms(interpreter, FormChoice::routines_only);
  EXPECT_TRUE(runs_a_routine(interpreter.program.instructions()[1].form)) << GetParam().first;
}

// The near misses mark the borders of the fast forms. A product, an indexed target such as a(1), a
// comparison with another variable and a loop bound taken from a variable all keep their routines.
// So does a jump to a missing label, since the routine is what reports it when the jump runs. A
// constant step still fits the form for constant bounds, and a subtraction shares the form of a
// sum.
INSTANTIATE_TEST_SUITE_P(
    Lines, FormChoiceOfLine,
    ::testing::Values(
        std::pair{":here", FastForm::label}, std::pair{"a=a+1", FastForm::assign_sum},
        std::pair{"a=b-3", FastForm::assign_sum}, std::pair{"a=7", FastForm::assign_constant},
        std::pair{"a=b*2", FastForm::numeric_assignment},
        std::pair{"a(1)=5", FastForm::numeric_assignment},
        std::pair{"if a<3 then target", FastForm::jump_if_less},
        std::pair{"if a<=3 then target", FastForm::jump_if_less_or_equal},
        std::pair{"if a=3 then target", FastForm::jump_if_equal},
        std::pair{"if a<>3 then target", FastForm::jump_if_not_equal},
        std::pair{"if a>=3 then target", FastForm::jump_if_greater_or_equal},
        std::pair{"if a>3 then target", FastForm::jump_if_greater},
        std::pair{"if a<b then target", FastForm::if_then},
        std::pair{"if a<3 then nowhere", FastForm::if_then},
        std::pair{"goto target", FastForm::jump}, std::pair{"goto nowhere", FastForm::go_to},
        std::pair{"gosub target", FastForm::gosub_to}, std::pair{"gosub nowhere", FastForm::gosub},
        std::pair{"return", FastForm::return_to},
        std::pair{"for j=1 to 9 step 2", FastForm::for_constant_bounds},
        std::pair{"for j=1 to n", FastForm::for_loop}, std::pair{"next j", FastForm::next_step},
        std::pair{"debug a", FastForm::handler}));

}  // namespace
}  // namespace kemu::core
