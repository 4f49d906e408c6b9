// The English reasons of rejected lines, as the compiler leaves them, and the diagnostic form.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/fault_reasons.h"
#include "core/loader.h"
#include "test_host.h"

namespace kemu::core {
namespace {

// An absent suggestion means that the explanation must offer no keyword at all, which is different
// from offering an empty one.
struct RejectedLineCase {
  std::string line;
  std::string reason;
  std::optional<std::string> suggestion;
};

class RejectedLines : public ::testing::TestWithParam<RejectedLineCase> {};

// The line goes through the real compiler, and the reason is built from what it left.
TEST_P(RejectedLines, NameTheWordAtFault) {
  testing::TestHost test_host;
  Interpreter& interpreter = test_host.interpreter();
  interpreter.program.start();
  // The compiler has to refuse the line first, because the detail read below is what that refusal
  // left in the error reporter.
  ASSERT_EQ(-1, compile_line(interpreter, GetParam().line, 3));
  const LineRejection rejection =
      explain_rejected_line(GetParam().line, interpreter.errors.take_rejection().detail);
  EXPECT_EQ(GetParam().reason, rejection.reason);
  // The suggestion is copied into an optional string so that both sides of the comparison have the
  // same type; a missing one stays missing.
  EXPECT_EQ(GetParam().suggestion,
            rejection.suggestion ? std::optional<std::string>(std::string(*rejection.suggestion))
                                 : std::nullopt);
}

// An unknown first word is quoted as typed, so Pirnt keeps its capital while the suggestion is in
// lower case. A known keyword leads its reason instead, and a line starting with a colon is called
// label. The lengths lie beyond their limits: 80 characters of text against 79, and
// a=1234567890123456, which is 2+16 or 18 characters, against 15.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedLines,
    ::testing::Values(RejectedLineCase{"pirnt x.pcx\n", "unknown statement 'pirnt'", "print"},
                      RejectedLineCase{"Pirnt x.pcx\n", "unknown statement 'Pirnt'", "print"},
                      RejectedLineCase{"gotoo x\n", "unknown statement 'gotoo'", "goto"},
                      RejectedLineCase{"xyzzy\n", "unknown statement 'xyzzy'", std::nullopt},
                      RejectedLineCase{"q\n", "unknown statement 'q'", std::nullopt},
                      RejectedLineCase{"print\n", "print: nothing after the keyword", std::nullopt},
                      RejectedLineCase{"text 0,0," + std::string(80, 'a') + "\n",
                                       "text: 80 characters, at most 79", std::nullopt},
                      RejectedLineCase{"if a=1 goto x\n", "if: 'then LABEL' is missing",
                                       std::nullopt},
                      RejectedLineCase{"if a=1234567890123456 then x\n",
                                       "if: 18 characters, at most 15", std::nullopt},
                      RejectedLineCase{"for i=1\n", "for: 'to' is missing", std::nullopt},
                      RejectedLineCase{"box 0,0,10\n", "box: cannot read '0,0,10'", std::nullopt},
                      RejectedLineCase{": start\n", "label: cannot read ': start'", std::nullopt}));

// The explanation can also be built without the compiler. With an unknown word an empty detail is
// enough, while for a known keyword the given detail becomes the text after the colon. Without a
// suggestion the reason comes back unchanged, with no brackets.
TEST(SuggestionWording, FollowsTheReasonInBrackets) {
  const LineRejection rejection = explain_rejected_line("pirnt x.pcx", "");
  EXPECT_EQ("unknown statement 'pirnt' (did you mean 'print'?)", with_suggestion(rejection));
  EXPECT_EQ("print: x", with_suggestion(explain_rejected_line("print a", "x")));
}

TEST(DiagnosticLine, NamesScriptAndLineLikeACompiler) {
  EXPECT_EQ("kemu: t.kem:3: syntax error: unknown statement 'pirnt'\n",
            diagnostic_line({"t.kem", 3, "syntax error: unknown statement 'pirnt'"}));
  EXPECT_EQ("kemu: nosuch.kem: cannot open the script\n",
            diagnostic_line({"nosuch.kem", 0, "cannot open the script"}));
}

TEST(FaultListener, TakesTheFaultsInPlaceOfStandardError) {
  testing::TestHost test_host;
  ErrorReporter& errors = test_host.interpreter().errors;
  // The name must be set before the fault is noted: note_fault receives only a line and a reason,
  // and the script's name in the message comes from the reporter.
  errors.set_script_name("s.kem");
  std::vector<std::string> heard;
  errors.set_fault_listener([&](const Fault& fault) { heard.push_back(diagnostic_line(fault)); });
  errors.note_fault(7, "box: 700 is outside 0..639");
  EXPECT_EQ(std::vector<std::string>{"kemu: s.kem:7: box: 700 is outside 0..639\n"}, heard);
  // A listener changes where a fault goes, not whether it counts.
  EXPECT_EQ(1u, errors.fault_count());
}

TEST(FaultPlace, IsTheLatestFaultsScriptAndLine) {
  testing::TestHost test_host;
  ErrorReporter& errors = test_host.interpreter().errors;
  // The empty listener keeps the two faults of this test out of standard error.
  errors.set_fault_listener([](const Fault&) {});
  EXPECT_EQ("", errors.last_fault_place());
  errors.set_script_name("nosuch.kem");
  errors.note_fault(0, "cannot open the script");
  EXPECT_EQ("nosuch.kem", errors.last_fault_place());
  errors.set_script_name("s.kem");
  errors.note_fault(7, "box: 700 is outside 0..639");
  EXPECT_EQ("s.kem:7", errors.last_fault_place());
}

// statement_reason puts the given word and a colon in front of the reason. The two range reasons
// differ in what they carry: outside takes the value and then both limits, while out_of_range
// takes only the limits, since the word in front, here @(70000), already shows the value.
TEST(RuntimeReasons, ReadAsTheDiagnosticsShowThem) {
  EXPECT_EQ("box: 700 is outside 0..639", statement_reason("box", reason::outside(700, 0, 639)));
  EXPECT_EQ("goto: no label 'nowhere'", statement_reason("goto", reason::no_label("nowhere")));
  EXPECT_EQ("print: cannot find 'holiday.pcx'",
            statement_reason("print", reason::cannot_find("holiday.pcx")));
  EXPECT_EQ("write: cannot write 'k.val': disk full",
            statement_reason("write", reason::cannot_write("k.val", "disk full")));
  EXPECT_EQ("@(70000): out of range 0..99",
            statement_reason("@(70000)", reason::out_of_range(0, 99)));
}

}  // namespace
}  // namespace kemu::core
