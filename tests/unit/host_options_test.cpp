// The host options: what each value sets, and the values refused before anything runs.
#include "platform/options/host_options.h"

#include <gtest/gtest.h>

namespace kemu::platform {
namespace {

// The words come by value so that a test can write them as a braced list in place. They hold no
// program name: the first word is already an option, a switch or a file.
CommandLine parse(std::vector<std::string> arguments) {
  return parse_command_line(arguments);
}

TEST(HostOptions, SetWhatTheySay) {
  // The extensions in upper case (.GIF, .PNG, .WAV) are deliberate input: they must pass the same
  // extension checks that refuse show.avi or s.mp3 further down.
  const CommandLine line = parse({"--headless", "--scale=3", "--aspect=square", "--palette=green",
                                  "--record=a.GIF", "--max-time=2.5", "--clock=virtual", "--mute",
                                  "--record-scale=8", "--slides=s/%03d.png",
                                  "--contact-sheet=sheet.PNG", "--audio=a.WAV", "-x", "show.kem"});
  ASSERT_EQ("", line.error);
  // A reference into line, not a copy, so line has to stay in scope for as long as options is
  // read.
  const HostOptions& options = line.options;
  EXPECT_TRUE(options.headless);
  EXPECT_EQ(3, options.scale);
  EXPECT_EQ(PixelAspect::square, options.aspect);
  EXPECT_EQ(PaletteName::green, options.palette);
  EXPECT_EQ(std::filesystem::path("a.GIF"), options.record);
  // Seconds on the command line become whole microseconds: 2.5 gives 2'500'000.
  EXPECT_EQ(2'500'000, options.max_time_us);
  EXPECT_EQ(ClockMode::virtual_time, options.clock_mode);
  EXPECT_TRUE(options.mute);
  EXPECT_EQ(8, options.record_scale);
  // The pattern is kept as text, with %03d not yet filled in by a picture number.
  EXPECT_EQ("s/%03d.png", options.slides);
  EXPECT_EQ(std::filesystem::path("sheet.PNG"), options.contact_sheet);
  EXPECT_EQ(std::filesystem::path("a.WAV"), options.audio_file);
  // -x is not a host option, so it is passed on together with the file name, in the order typed.
  EXPECT_EQ((std::vector<std::string>{"-x", "show.kem"}), line.arguments);
}

TEST(HostOptions, DefaultToTheWindowInTheLcdLook) {
  const HostOptions options = parse({"show.kem"}).options;
  EXPECT_FALSE(options.headless);
  EXPECT_FALSE(options.scale);
  EXPECT_EQ(PixelAspect::lcd, options.aspect);
  EXPECT_EQ(PaletteName::lcd, options.palette);
  // A std::filesystem::path has no conversion to bool, so this line compiles only while record is
  // a wrapper that can be empty, such as std::optional. The same holds for capture_dir and the
  // trace files.
  EXPECT_FALSE(options.record);
  EXPECT_EQ(2, options.record_scale);
  EXPECT_FALSE(options.max_time_us);
}

// The directory must exist on the machine that runs the test, since a missing one is refused (see
// /no/such/directory below). That is why /tmp is used and not an invented name.
TEST(HostOptions, WindowFlagsAndTheCaptureDirectory) {
  const CommandLine line = parse({"--fullscreen", "--hold", "--capture-dir=/tmp", "show.kem"});
  ASSERT_EQ("", line.error);
  EXPECT_TRUE(line.options.fullscreen);
  EXPECT_TRUE(line.options.hold);
  EXPECT_EQ(std::filesystem::path("/tmp"), line.options.capture_dir);
  EXPECT_FALSE(parse({"show.kem"}).options.capture_dir);
}

// Six decimals are the finest step, one microsecond: 1.000001 gives 1'000'001. Zero is a valid
// limit. A seventh decimal, a point with no digits after it and a minus sign are among the refused
// cases below.
TEST(HostOptions, MaxTimeTakesDecimalSeconds) {
  EXPECT_EQ(0, parse({"--max-time=0"}).options.max_time_us);
  EXPECT_EQ(90'000'000, parse({"--max-time=90"}).options.max_time_us);
  EXPECT_EQ(1'000'001, parse({"--max-time=1.000001"}).options.max_time_us);
}

TEST(HostOptions, TracesGoToAFileOrStandardError) {
  const CommandLine line = parse({"--trace", "--trace-jumps=j.txt", "show.kem"});
  const HostOptions& options = line.options;
  EXPECT_EQ((std::vector<std::string>{"show.kem"}), line.arguments);
  EXPECT_TRUE(options.trace.wanted);
  // Wanted with no file is how the bare --trace is told apart from --trace-jumps=j.txt, which sets
  // both members. A reader of these options has to test wanted first, because an empty file alone
  // does not mean that no trace was asked for.
  EXPECT_FALSE(options.trace.file);
  EXPECT_TRUE(options.trace_jumps.wanted);
  EXPECT_EQ(std::filesystem::path("j.txt"), options.trace_jumps.file);
  EXPECT_FALSE(parse({"show.kem"}).options.trace.wanted);
}

// Plain char pointers are enough as parameters because the cases are string literals, which live
// as long as the program.
class RefusedOption : public ::testing::TestWithParam<const char*> {};

TEST_P(RefusedOption, IsAnErrorAndEndsTheParse) {
  // A good file name follows the option, so an error can only come from the option itself.
  const CommandLine line = parse({GetParam(), "show.kem"});
  EXPECT_NE("", line.error) << GetParam();
}

// Several cases sit right beside accepted input: --record-scale=9 next to the 8 taken above,
// --trace= with an empty value next to the bare --trace, and --record=.gif, which has an extension
// but no name before it. /dev/null exists but is not a directory. Flags such as --headless and
// --hold refuse even =yes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOption,
    ::testing::Values("--scale=0", "--scale=17", "--scale=2x", "--scale=", "--aspect=wide",
                      "--palette=red", "--record=show.png", "--record=.gif", "--record=",
                      "--max-time=-1", "--max-time=1.", "--max-time=1.2345678", "--max-time=abc",
                      "--sound-log=", "--audio=", "--console-log=", "--clock=fast",
                      "--console=latin1", "--mount=D", "--start-time=-1", "--screenshot=a.bmp",
                      "--window", "--headless=yes", "--record=show.avi", "--record=.mp4",
                      "--record-scale=0", "--record-scale=9", "--record-scale=", "--audio=s.mp3",
                      "--audio=wav", "--slides=s.bmp", "--slides=", "--contact-sheet=s.pbm",
                      "--contact-sheet=", "--trace=", "--trace-jumps=",
                      "--capture-dir=/no/such/directory",
                      "--capture-dir=", "--capture-dir=/dev/null", "--hold=yes"));

// Both forms of a valued option read the same value.
struct FormCase {
  // The words as typed. Whatever the form, they must leave the scale at 3, because the test body
  // compares with that fixed number.
  std::vector<std::string> arguments;
  std::vector<std::string> rest;  // the switches and names left for the interpreter
};

class ValuedOptionForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(ValuedOptionForm, ReadsItsValueEitherWay) {
  const CommandLine line = parse(GetParam().arguments);
  ASSERT_EQ("", line.error);
  EXPECT_EQ(3, line.options.scale);
  EXPECT_EQ(GetParam().rest, line.arguments);
}

// The third case shows that the 3 is used up as a value and does not reach rest. In the fourth the
// later --scale wins over the earlier 2. In the last, the words after -- go through untouched, so
// the scale stays 3 and the -- itself is dropped.
INSTANTIATE_TEST_SUITE_P(Cases, ValuedOptionForm,
                         ::testing::Values(
                             FormCase{
                                 {"--scale=3", "x.kem"},
                                 {"x.kem"          }
},
                             FormCase{{"--scale", "3", "x.kem"}, {"x.kem"}},
                             FormCase{{"-x", "--scale", "3", "/h"}, {"-x", "/h"}},
                             FormCase{{"--scale", "2", "--scale", "3"}, {}},
                             FormCase{{"--scale=3", "--", "--scale", "4"}, {"--scale", "4"}}));

// Every valued option takes its value as the next word, and refuses to end the line.
TEST(HostOptions, EveryValuedOptionTakesTheNextWord) {
  // The names come from the program's own list, so a newly added option is tested here without a
  // change to this file.
  for (std::string_view name : host_option_names()) {
    // Flags have no value to look for, and an option that reads its value only after an equals
    // sign would leave the next word alone, so neither kind fits the checks below.
    if (!host_option_takes_value(name) || host_option_value_only_after_equals(name)) continue;
    // The name stands last on purpose: with no word after it there is nothing to take as its
    // value.
    const CommandLine missing = parse({"x.kem", std::string(name)});
    EXPECT_EQ(std::string(name) + " needs a value (see kemu --help)", missing.error);
    // An empty next word and an empty text after the equals sign are the same value, so both forms
    // must end in the same error text, whatever that text is for this option.
    const CommandLine spaced = parse({std::string(name), "", "x.kem"});
    const CommandLine joined = parse({std::string(name) + "=", "x.kem"});
    EXPECT_EQ(joined.error, spaced.error) << name;
  }
}

TEST(HostOptions, DoubleDashEndsTheHostOptions) {
  // Traced: --mute is taken, -x is kept, the first -- is dropped, and the remaining three words
  // pass unread. So --headless stays off, and the second -- is an ordinary argument.
  const CommandLine line = parse({"--mute", "-x", "--", "-?", "--headless", "--"});
  ASSERT_EQ("", line.error);
  EXPECT_TRUE(line.options.mute);
  EXPECT_FALSE(line.options.headless);
  EXPECT_EQ((std::vector<std::string>{"-x", "-?", "--headless", "--"}), line.arguments);
  // names_from is an index into arguments. Only -x came before the --, so names start at 1 and
  // even -? counts as a name. Without a --, -x and a.kem give 2, the number of arguments.
  EXPECT_EQ(1u, line.names_from);
  EXPECT_EQ(2u, parse({"-x", "a.kem"}).names_from);
}

struct UnknownCase {
  std::string argument;
  std::string error;
};

class UnknownOption : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownOption, NamesTheNearestKnownOne) {
  // The whole message is compared, so a change of its wording has to be made in the cases too.
  EXPECT_EQ(GetParam().error, parse({GetParam().argument, "x.kem"}).error);
}

// --scael=3 is reported without its =3, a difference in case alone still finds --mute, and the
// short --head finds --headless. --bogus and --window are near no known name and get the pointer
// to --help instead. --headless=yes is a known name, so its message is about the value.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnknownOption,
    ::testing::Values(
        UnknownCase{"--headles", "unknown option '--headles' (did you mean '--headless'?)"},
        UnknownCase{"--scael=3", "unknown option '--scael' (did you mean '--scale'?)"},
        UnknownCase{"--pallete", "unknown option '--pallete' (did you mean '--palette'?)"},
        UnknownCase{"--Mute", "unknown option '--Mute' (did you mean '--mute'?)"},
        UnknownCase{"--head", "unknown option '--head' (did you mean '--headless'?)"},
        UnknownCase{"--bogus", "unknown option '--bogus' (see kemu --help)"},
        UnknownCase{"--window", "unknown option '--window' (see kemu --help)"},
        UnknownCase{"--headless=yes", "--headless takes no value (see kemu --help)"}));

// The manual page and the completions are made from --help: every option must be in it.
TEST(HostOptions, HelpDescribesEveryOption) {
  const std::string help = host_options_help();
  for (std::string_view name : host_option_names()) {
    // The text right after the name shows how a value is given: [= for an optional one, = for a
    // required one, a blank for a flag. It also marks where the name ends; without it, --record
    // would be found inside --record-scale.
    const std::string_view value_form = host_option_value_only_after_equals(name) ? "[="
                                        : host_option_takes_value(name)           ? "="
                                                                                  : " ";
    // The line break and two blanks tie the match to the start of an entry, so a mention of the
    // option in another entry's text does not count.
    const std::string item = "\n  " + std::string(name) + std::string(value_form);
    EXPECT_NE(std::string::npos, help.find(item)) << name;
  }
}

}  // namespace
}  // namespace kemu::platform
