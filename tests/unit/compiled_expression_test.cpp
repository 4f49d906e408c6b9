// Compiled expressions against the text evaluator: equal values, messages, exits and
// reads of the host, on the documented cases and on many random texts.
#include <gtest/gtest.h>

#include <random>

#include "expression_differential.h"
#include "vars/compiled_expression.h"

namespace kemu::vars {
namespace {

using testing::compare_evaluations;

// Holds the compiled form of expressions and if conditions to what the text evaluator gives. The
// comparing tests pass a text to compare_evaluations, which runs each form on its own fresh
// interpreter and recording host and returns an empty string when value, exit, calls and next
// random number agree. A table adds known results, another test counts the steps left after
// folding, and RandomExpressions feeds generated texts to both kinds of comparison. The generator
// draws from one seeded engine, so its texts depend on the order of the draws.
struct CompiledCase {
  std::string text;
  std::int32_t value;
};

class CompiledValues : public ::testing::TestWithParam<CompiledCase> {};

// With the setup's variables: a=1, b=-1, c=25, d=26, e=-26, f=30, g=32767, h=-32768, i=0.
TEST_P(CompiledValues, MatchTheEvaluator) {
  const std::string& text = GetParam().text;
  EXPECT_EQ("", compare_evaluations(text));
  // A third run, again on a fresh host, checks the number itself: agreement alone would also pass
  // if both forms gave the same wrong value.
  EXPECT_EQ(GetParam().value, testing::evaluate_recorded(text, true, {}).value) << text;
}

// key*256+key is 120 because the first read finds no key and counts as 0, and the second gives
// 'x', 120. a(c+4) is index 0+25+4 = 29, the last one, holding 31, while z(5) is index 30, past
// the end, and gives 0. For 1/0 the 0 is only the outcome's initial value, left in place by the
// exit. In c(1)+ab, c(1) is 26 and ab adds 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompiledValues,
    ::testing::Values(
        CompiledCase{"2+3*4", 14}, CompiledCase{"(2+3)*4", 20}, CompiledCase{"8/2/2", 2},
        CompiledCase{"2-3-4", -5}, CompiledCase{"2*-3", -6}, CompiledCase{"2+-+-3", 5},
        CompiledCase{"7/-2", -3}, CompiledCase{"65536*65536", 0},
        CompiledCase{"(-2147483647-1)/-1", -2147483647 - 1}, CompiledCase{"a(1)", -1},
        CompiledCase{"b(-1)", 1}, CompiledCase{"a(-1)", 0}, CompiledCase{"z(1)", 42},
        CompiledCase{"z(4)", 31}, CompiledCase{"z(5)", 0}, CompiledCase{"a(c+4)", 31},
        CompiledCase{"A", 0}, CompiledCase{"A(1)", 0}, CompiledCase{"@(0)", 0},
        CompiledCase{"5a", 0}, CompiledCase{"1.5", 0}, CompiledCase{"1 2", 0}, CompiledCase{"", 0},
        CompiledCase{"5*", 0}, CompiledCase{"2+*3", 2}, CompiledCase{"(5*)+1", 1},
        CompiledCase{"5+ab", 10}, CompiledCase{"c(1)+ab", 27}, CompiledCase{"(1+2", 3},
        CompiledCase{"a((1)", -1}, CompiledCase{"key*256+key", 120}, CompiledCase{"key+ab", 0},
        CompiledCase{"1/0", 0}, CompiledCase{"1/0key", 0}, CompiledCase{"5key", 0},
        CompiledCase{"(1key)", 0}, CompiledCase{"time-time", -300},
        CompiledCase{"ran#-ran#+ab", 26701}, CompiledCase{"fcnt", 0xFFFF},
        CompiledCase{"g+g*g/g-h", 98302}, CompiledCase{"a-a/2048*2048+i+c", 26},
        // Divisions by a power of two truncate toward zero like any other.
        CompiledCase{"e/2", -13}, CompiledCase{"e/4", -6}, CompiledCase{"h/2048", -16},
        CompiledCase{"(h-1)/2048", -16}, CompiledCase{"g/16384", 1}, CompiledCase{"b/2", 0},
        CompiledCase{"(-2147483647-1)/1073741824", -2},
        CompiledCase{"(-2147483647-1)/-2147483648", 1}, CompiledCase{"e/-2", 13}));

TEST(CompiledExpression, ReadsTheTextOnceIntoFewSteps) {
  // a, then a/2048*2048 (three steps) subtracted, then i and j added.
  EXPECT_EQ(7u, CompiledExpression("a-a/2048*2048+i+j").steps().size());
  // Constants fold across both operators: 2048*2048 is 4194304, plus 1 leaves a single step.
  EXPECT_EQ(1u, CompiledExpression("2048*2048+1").steps().size());
  // A division by zero is not folded: it must still end the run when it comes.
  EXPECT_EQ(2u, CompiledExpression("1/0").steps().size());
  EXPECT_TRUE(CompiledExpression("1 2").has_trailing_text());
}

// Texts built from the grammar's pieces and then damaged at random, so that every operator,
// nesting, subscripts at and past the ends, system words and the quirky forms all occur.
class RandomExpressions {
 public:
  explicit RandomExpressions(std::uint32_t seed) : random_(seed) {}

  std::string next() {
    std::string text = expression(0);
    // Three texts in four stay as built; the others take one to three edits.
    const int edits = pick(4) == 0 ? 1 + pick(3) : 0;
    for (int i = 0; i < edits; ++i)
      damage(text);
    return text;
  }

 private:
  int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }

  std::string expression(int depth) {
    std::string text = term(depth);
    // Adds up to two further terms. The language does not fix whether the sign or the term is
    // drawn first, so one seed may give different texts under another compiler.
    for (int n = pick(3); n > 0; --n)
      text += (pick(2) ? "+" : "-") + term(depth);
    return text;
  }

  std::string term(int depth) {
    std::string text = factor(depth);
    for (int n = pick(3); n > 0; --n)
      text += (pick(2) ? "*" : "/") + factor(depth);
    return text;
  }

  std::string factor(int depth) {
    // 4294967295 and 99999999999 do not fit a signed 32-bit number, keyboard and times begin with
    // a system word, and the empty atom leaves an operator without its operand.
    static const char* const atoms[] = {
        "0",  "1",   "2",        "7",    "2048", "32767", "65536", "4294967295", "99999999999",
        "a",  "b",   "c",        "d",    "g",    "h",     "i",     "z",          "A",
        "Z",  "key", "keyboard", "ran#", "fcnt", "time",  "times", "ab",         "xy",
        "q#", "@",   ".",        " ",    "",     "#",     "ran",   "fc"};
    // Past depth 4 the choice is 0 to 2, which is an atom, so the recursion ends. The limit is
    // needed: a group or subscript holds four factors on average, so a factor leads to 2/8*4 + 1/8
    // = 9/8 further ones.
    const int choice = depth > 4 ? pick(3) : pick(8);
    if (choice < 3) return atoms[pick(std::size(atoms))];
    // One time in six the closing parenthesis is left off, as in (1+2, which still gives 3.
    if (choice == 3) return "(" + expression(depth + 1) + (pick(6) ? ")" : "");
    if (choice == 4) return std::string(pick(2) ? "-" : "+") + factor(depth + 1);
    if (choice == 5) {
      static const char* const letters[] = {"a(", "b(", "y(", "z(", "c(", "A(", "ab("};
      return letters[pick(std::size(letters))] + expression(depth + 1) + (pick(6) ? ")" : "");
    }
    return atoms[pick(std::size(atoms))];
  }

  void damage(std::string& text) {
    static const std::string alphabet = "az()+-*/#@. 09AZ\t$";
    // The position may be one past the last character: an insertion there appends, while erasing
    // or overwriting changes nothing.
    const std::size_t at = text.empty() ? 0 : static_cast<std::size_t>(pick(text.size() + 1));
    const char c = alphabet[pick(alphabet.size())];
    switch (pick(3)) {
      case 0:
        text.insert(text.begin() + at, c);
        break;
      case 1:
        if (at < text.size()) text.erase(at, 1);
        break;
      default:
        if (at < text.size()) text[at] = c;
        break;
    }
  }

  // Each draw advances this state, so an added or removed pick changes the texts that follow.
  std::mt19937 random_;
};

TEST(CompiledExpression, AgreesWithTheEvaluatorOnRandomTexts) {
  RandomExpressions texts(20261220);
  int failures = 0;
  // ADD_FAILURE lets the test go on, so the loop itself stops after five differences.
  for (int i = 0; i < 60000 && failures < 5; ++i) {
    const std::string difference = compare_evaluations(texts.next());
    if (!difference.empty()) {
      ADD_FAILURE() << difference;
      ++failures;
    }
  }
}

TEST(CompiledCondition, AgreesWithTheConditionWalkOnRandomTexts) {
  RandomExpressions texts(4711);
  static const char* const operators[] = {"=",  "<",  ">",  "<=", "=<", ">=",  "=>",
                                          "<>", "><", "==", "<<", ">>", "<=>", ""};
  int failures = 0;
  for (int i = 0; i < 20000 && failures < 5; ++i) {
    std::string condition = texts.next().substr(0, 8);
    // Joins one to three operators, each with a text cut short. For i = 2 they are numbers 4, 3
    // and 2: =<, <= and >. The empty operator runs two texts together.
    for (int n = i % 3; n >= 0; --n)
      condition += operators[(i + n) % std::size(operators)] + texts.next().substr(0, 6);
    const std::string difference =
        compare_evaluations(condition, {}, testing::Evaluated::condition);
    if (!difference.empty()) {
      ADD_FAILURE() << difference;
      ++failures;
    }
  }
}

TEST(CompiledCondition, MatchesTheDocumentedCases) {
  for (const char* condition :
       {"a=1", "a==1", "b<a", "a=<b", "a<<b", "a", "1<2<3", "-1<1", "key<key<key",
        "1234567890123456<1", "a<1234567890123456", "(1<2", "a=1/0"}) {
    EXPECT_EQ("", compare_evaluations(condition, {}, testing::Evaluated::condition));
  }
}

TEST(CompiledExpression, AgreesOnTextsLongerThanAnExpression) {
  // The key at the far end shows in the recorded calls whether a form read that far, so two forms
  // that stop at different places do not pass as equal.
  EXPECT_EQ("", compare_evaluations(std::string(78, '1') + "+key"));
  EXPECT_EQ("", compare_evaluations("1+" + std::string(90, '(') + "key"));
  EXPECT_EQ("", compare_evaluations(std::string(100, '-') + "key"));
}

}  // namespace
}  // namespace kemu::vars
