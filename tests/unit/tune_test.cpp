// The tune interpreter of play and music: divisors, durations and the settings it keeps, and
// the argument forms of the two statements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/loader.h"
#include "host/sound.h"
#include "test_host.h"

namespace kemu::host {
namespace {

// Writes down what a tune asks for, as "on DIVISOR", "off" and "wait UNITS".
class RecordedActions : public TuneActions {
 public:
  // Actions are kept as text in call order, so one string comparison checks their kinds, values
  // and order together.
  void speaker_on(std::uint16_t divisor) override { add("on " + std::to_string(divisor)); }
  void speaker_off() override { add("off"); }
  void wait(std::uint16_t units) override { add("wait " + std::to_string(units)); }
  const std::string& text() const { return text_; }

 private:
  // No separator goes before the first action, so a tune that asks for nothing leaves an empty
  // string to compare with.
  void add(const std::string& action) { text_ += text_.empty() ? action : ", " + action; }
  std::string text_;
};

struct TuneCase {
  std::string tune;
  std::string actions;
};

// A new SoundState for each tune keeps the cases independent: each begins at octave 4, 500 units
// to a quarter and gate 8.
std::string played(const std::string& tune) {
  SoundState state;
  RecordedActions actions;
  interpret_play_string(state, tune, actions);
  return actions.text();
}

std::string set_as_music(const std::string& tune) {
  SoundState state;
  RecordedActions actions;
  interpret_music_string(state, tune, actions);
  return actions.text();
}

// A quarter lasts 60000 / tempo units, cut to a whole number: T255 gives 235. Each dot multiplies
// by 3/2, so "C.." lasts 500 * 9/4 = 1125, and a length written after the dots replaces them, as
// in "C.4" with 500. The gate splits a note in eighths, both parts rounded down: "Q3 C8." is 375
// long, sounds 375 * 3/8 = 140 and is silent for 375 * 5/8 = 234. The cap of 65535 comes before
// that split, so the longest Q4 note gives 32767 twice.
class PlayStrings : public ::testing::TestWithParam<TuneCase> {};

// A flat or sharp may cross into the next octave: "O3C-" is the B of octave 2, 19326 >> 2 = 4831,
// and "O7B#" the C of octave 8, 36488 >> 8 = 142. At the outer octaves it stays inside, so "O1C-"
// gives the B of octave 1 and "O8B#" the C of octave 8. An octave out of range is ignored, "O9 C"
// staying at 4, but numbers wrap at 16 bits: 65541 - 65536 = 5, so "O65541C" sounds 1140.
TEST_P(PlayStrings, SoundTheirNotesAndRests) {
  EXPECT_EQ(GetParam().actions, played(GetParam().tune)) << GetParam().tune;
}

// C of octave 4 is 36488 >> 4 = 2280 (523.3 Hz); A of octave 4 is 21694 >> 4 = 1355.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayStrings,
    ::testing::Values(
        TuneCase{"CDE", "on 2280, wait 500, on 2031, wait 500, on 1810, wait 500"},
        TuneCase{"cde", "on 2280, wait 500, on 2031, wait 500, on 1810, wait 500"},
        TuneCase{"O1C O2C O3C", "on 36488, wait 500, on 9122, wait 500, on 4561, wait 500"},
        TuneCase{"O4A", "on 1355, wait 500"},
        TuneCase{"FGAB",
                 "on 1708, wait 500, on 1521, wait 500, on 1355, wait 500, on 1207, wait 500"},
        TuneCase{"C#D+E-F-",
                 "on 2152, wait 500, on 1917, wait 500, on 1917, wait 500, on 1810, wait 500"},
        TuneCase{"T240 L8 C", "on 2280, wait 125"}, TuneCase{"C4.", "on 2280, wait 750"},
        TuneCase{"C.4", "on 2280, wait 500"}, TuneCase{"C..", "on 2280, wait 1125"},
        TuneCase{"C16", "on 2280, wait 125"}, TuneCase{"C1", "on 2280, wait 2000"},
        TuneCase{"C64", "on 2280, wait 31"}, TuneCase{"C 8", "on 2280, wait 250"},
        TuneCase{"C!8", "on 2280, wait 250"}, TuneCase{"C3", "on 2280, wait 500"},
        TuneCase{"C84", "on 2280, wait 500"}, TuneCase{"C-", "on 2415, wait 500"},
        TuneCase{"L2 C L4 C", "on 2280, wait 1000, on 2280, wait 500"},
        TuneCase{"L3 C", "on 2280, wait 500"},
        // Flats and sharps at the ends of the octaves.
        TuneCase{"O1C-", "on 19326, wait 500"}, TuneCase{"O2C-", "on 19326, wait 500"},
        TuneCase{"O3C-", "on 4831, wait 500"}, TuneCase{"O8B#", "on 142, wait 500"},
        TuneCase{"O7B#", "on 142, wait 500"}, TuneCase{"O1B#", "on 9122, wait 500"},
        TuneCase{"O8B##", "on 134, wait 500"}, TuneCase{"O1C--", "on 20476, wait 500"},
        // Octave bounds and the octave steps.
        TuneCase{"O9 C", "on 2280, wait 500"}, TuneCase{"O0 C", "on 2280, wait 500"},
        TuneCase{"O-4 C", "on 2280, wait 500"}, TuneCase{"O8 A", "on 84, wait 500"},
        TuneCase{"O1<C", "on 36488, wait 500"}, TuneCase{"O8>C", "on 142, wait 500"},
        TuneCase{">C<<C", "on 1140, wait 500, on 4561, wait 500"},
        TuneCase{"O65541C", "on 1140, wait 500"},
        // Tempo bounds.
        TuneCase{"T20 C", "on 2280, wait 500"}, TuneCase{"T256 C", "on 2280, wait 500"},
        TuneCase{"T32 C", "on 2280, wait 1875"}, TuneCase{"T255 C", "on 2280, wait 235"},
        TuneCase{"T 120 C", "on 2280, wait 500"}, TuneCase{"T+120 C", "on 2280, wait 500"},
        // Gates, and ties under every gate.
        TuneCase{"Q4 C", "on 2280, wait 250, off, wait 250"},
        TuneCase{"Q4 C&D", "on 2280, wait 500, on 2031, wait 250, off, wait 250"},
        TuneCase{"Q1 C&D", "on 2280, wait 500, on 2031, wait 62, off, wait 437"},
        TuneCase{"Q7 C&", "on 2280, wait 500"}, TuneCase{"Q8 C", "on 2280, wait 500"},
        TuneCase{"Q0 C", "on 2280, wait 500"}, TuneCase{"Q9 C", "on 2280, wait 500"},
        TuneCase{"Q2 C4.&", "on 2280, wait 750"},
        TuneCase{"Q3 C8.", "on 2280, wait 140, off, wait 234"},
        // Rests: only dots and a length; flats, sharps and ties are read as numbers.
        TuneCase{"R", "off, wait 500"}, TuneCase{"P8", "off, wait 250"},
        TuneCase{"R4.", "off, wait 750"}, TuneCase{"R-4", "off, wait 500"},
        TuneCase{"R&8", "off, wait 250"}, TuneCase{"Q4 R", "off, wait 500"},
        // Slow tempos with several dots last as written, up to the longest wait.
        TuneCase{"T32 L1 C....", "on 2280, wait 37968"},
        TuneCase{"T32 L1 C.....", "on 2280, wait 56953"},
        TuneCase{"T32 L1 C......", "on 2280, wait 65535"},
        TuneCase{"T32 L1 Q4 C......", "on 2280, wait 32767, off, wait 32767"},
        TuneCase{"T255 L64 C" + std::string(60, '.'), "on 2280, wait 65535"},
        TuneCase{"T255 L64 C" + std::string(60, '.') + "64", "on 2280, wait 14"},
        // Characters without a meaning.
        TuneCase{"X C Z N", "on 2280, wait 500"}, TuneCase{"", ""}, TuneCase{"12.#&", ""}));

// Music leaves a tone sounding instead of timing it: "CDE" switches through three divisors and the
// E stays on. R turns the speaker off, while P, a rest in play, does nothing here.
class MusicStrings : public ::testing::TestWithParam<TuneCase> {};

TEST_P(MusicStrings, SetTheToneWithoutTiming) {
  EXPECT_EQ(GetParam().actions, set_as_music(GetParam().tune)) << GetParam().tune;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MusicStrings,
    ::testing::Values(TuneCase{"O4A", "on 1355"}, TuneCase{"CDE", "on 2280, on 2031, on 1810"},
                      TuneCase{"CDER", "on 2280, on 2031, on 1810, off"}, TuneCase{"R", "off"},
                      TuneCase{"P", ""}, TuneCase{"T60 L1 C", "on 2280"},
                      TuneCase{"Q4 C8.", "on 2280"}, TuneCase{"O8B#", "on 142"},
                      TuneCase{">C", "on 1140"}, TuneCase{"c#", "on 2152"}));

// A tune without settings of its own relies on these values: the length is a fraction of a
// quarter, here 1/1, and gate 8 of 8 leaves no silence after a note.
TEST(SoundState, StartsAtTheTableValues) {
  const SoundState state;
  EXPECT_EQ(500, state.quarter_time);
  EXPECT_EQ(4, state.octave);
  EXPECT_EQ(1, state.length_num);
  EXPECT_EQ(1, state.length_den);
  EXPECT_EQ(8, state.gate);
}

// The settings a tune changes stay for the next one; a note's own changes do not.
TEST(SoundState, SettingsCarryOverButNoteChangesDoNot) {
  SoundState state;
  RecordedActions actions;
  // L8 is half a quarter, kept as 1/2. The tie, the dot, the 16 and the sharp belong to this C
  // alone, so none of them may show in the state afterwards.
  interpret_play_string(state, "T120 L8 Q4 O5 C&.16#", actions);
  EXPECT_EQ(500, state.quarter_time);
  EXPECT_EQ(1, state.length_num);
  EXPECT_EQ(2, state.length_den);
  EXPECT_EQ(4, state.gate);
  EXPECT_EQ(5, state.octave);
  // The ignored settings differ from the kept ones so that a stray change shows: T60 would double
  // the quarter to 1000 and Q1 would drop the gate to 1.
  interpret_music_string(state, "O2 T60 L1 Q1", actions);
  EXPECT_EQ(2, state.octave);
  EXPECT_EQ(500, state.quarter_time) << "music ignores T, L and Q";
  EXPECT_EQ(2, state.length_den);
  EXPECT_EQ(4, state.gate);
}

struct SoundArgumentCase {
  std::string line;
  std::optional<std::string> block;  // none: a syntax error
};

class SoundArguments : public ::testing::TestWithParam<SoundArgumentCase> {};

TEST_P(SoundArguments, KeepTheLiteralOrTheVariable) {
  // Inside kemu, plain testing means kemu::testing; GoogleTest's namespace needs the leading
  // colons.
  testing::TestHost test_host;
  core::Interpreter& interpreter = test_host.interpreter();
  interpreter.program.start();
  // The 3 is the line number, which comes back in the error text below. The result is 0 for a
  // compiled line and -1 for a syntax error.
  const int result = core::compile_line(interpreter, GetParam().line, 3);
  if (!GetParam().block) {
    EXPECT_EQ(-1, result);
    EXPECT_EQ("\r\n 3:syntax error.\r\n", test_host.console());
    return;
  }
  // Ends the test on failure, because the next line reads the statement that a successful compile
  // leaves at the program's tail.
  ASSERT_EQ(0, result);
  EXPECT_EQ(*GetParam().block, core::arguments_of<SoundArgs>(*interpreter.program.tail()).text);
}

// A literal is stored with its opening quote and runs to the last quote of the line, which is left
// off; text before and after it is dropped. A variable is stored with the $ in front. A subscript
// counts only when its parenthesis directly follows the $: a$(3) gives $a(3, while a$ (3) gives
// $a. It runs to the last closing parenthesis, also left off, and without one the line is a syntax
// error. Case and blanks inside are kept, as in $a(B + 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoundArguments,
    ::testing::Values(
        SoundArgumentCase{"play \"CDE\"\n", "\"CDE"}, SoundArgumentCase{"music \"O4A\"\n", "\"O4A"},
        SoundArgumentCase{"PLAY \"C d E\" ; rest\n", "\"C d E"},
        SoundArgumentCase{"play xy\"CDE\"z\n", "\"CDE"},
        SoundArgumentCase{"play \"C\"D\"\n", "\"C\"D"}, SoundArgumentCase{"play \"\"\n", "\""},
        SoundArgumentCase{"play a$\n", "$a"}, SoundArgumentCase{"play A$\n", "$A"},
        SoundArgumentCase{"play a$junk\n", "$a"}, SoundArgumentCase{"play a$ (3)\n", "$a"},
        SoundArgumentCase{"play a$(3)\n", "$a(3"},
        SoundArgumentCase{"play a$(B + 1)x\n", "$a(B + 1"},
        SoundArgumentCase{"play a$(1)(2)\n", "$a(1)(2"}, SoundArgumentCase{"play a$()\n", "$a("},
        SoundArgumentCase{"play a$(3\n", std::nullopt},
        SoundArgumentCase{"play \"CDE\n", std::nullopt},
        SoundArgumentCase{"play CDE\n", std::nullopt}, SoundArgumentCase{"play\n", std::nullopt},
        SoundArgumentCase{"music\n", std::nullopt}, SoundArgumentCase{"play  \n", std::nullopt}));

}  // namespace
}  // namespace kemu::host
