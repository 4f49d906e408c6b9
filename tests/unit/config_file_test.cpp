// The config file: the lines it takes and refuses, how it sits under the command line, and
// the options in force written back in its form.
#include "platform/options/config_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace kemu::platform {
namespace {

// Feeds config texts held in strings, together with command line arguments, through parsing,
// merging and printing, and checks the errors and options that come out. parse_config_text gives
// settings with their line numbers or an error; merge_config lays a parsed command line over them;
// config_text turns the merged settings back into text that can be parsed again. The tests make
// sure that the error is empty before they look at the options. The path tests at the end work on
// the environment of the test process, which they change and then set again.
struct RefusedLine {
  std::string text;
  std::string error;
};

class ConfigLine : public ::testing::TestWithParam<RefusedLine> {};

// The whole message is compared, so a change of wording breaks these cases. "k.conf" is just the
// label passed with the text, and it comes back as the prefix of the message.
TEST_P(ConfigLine, IsRefusedWithItsFileAndLine) {
  EXPECT_EQ(GetParam().error, parse_config_text(GetParam().text, "k.conf").error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigLine,
    ::testing::Values(
        RefusedLine{"scale = 3\n\n# fine so far\nscal = 3\n",
                    "k.conf:4: unknown option 'scal' (did you mean 'scale'?)"},
        RefusedLine{"bogus = 1", "k.conf:1: unknown option 'bogus'"},
        RefusedLine{"--scale = 3", "k.conf:1: unknown option '--scale' (did you mean 'scale'?)"},
        RefusedLine{"= 3", "k.conf:1: unknown option ''"},
        RefusedLine{"scale 3", "k.conf:1: expected name = value, not 'scale 3'"},
        RefusedLine{"scale = 0", "k.conf:1: scale takes a whole number from 1 to 16, not '0'"},
        RefusedLine{"palette =", "k.conf:1: palette takes lcd, white or green, not ''"},
        RefusedLine{"mute = 1", "k.conf:1: mute takes yes or no, not '1'"},
        RefusedLine{"headless = YES", "k.conf:1: headless takes yes or no, not 'YES'"},
        RefusedLine{"keys = @x",
                    "k.conf:1: keys: bad time '@x': expected @ followed by a whole "
                    "number of milliseconds"},
        RefusedLine{"help = yes", "k.conf:1: 'help' is for the command line only"},
        RefusedLine{"config = other.conf", "k.conf:1: 'config' is for the command line only"},
        RefusedLine{"print-config = yes",
                    "k.conf:1: 'print-config' is for the command line only"}));

TEST(ConfigFile, ReadsNameValueLines) {
  // One text mixes CR LF and LF endings, a leading tab, spaces around the parts and a last line
  // without a newline.
  const ConfigFile config = parse_config_text(
      "# defaults\r\n\tscale=3 \r\n\n  palette = green\nmute = no\n"
      "keys = \"a b\" enter\nmount = D:/my dir",
      "k.conf");
  ASSERT_EQ("", config.error);
  // Line number, name and value are joined into one string, so a single comparison also covers the
  // order of the settings.
  std::vector<std::string> lines;
  for (const ConfigSetting& line : config.settings)
    lines.push_back(std::to_string(line.line) + " " + line.setting.name + "=" + line.setting.value);
  // Names come back with the "--" of the command line, though the file has none. Spaces are
  // trimmed at the ends of a value but kept inside it, and quotes stay in place: the keys value is
  // still "a b" enter, with its quotes.
  EXPECT_EQ((std::vector<std::string>{"2 --scale=3", "4 --palette=green", "5 --mute=no",
                                      "6 --keys=\"a b\" enter", "7 --mount=D:/my dir"}),
            lines);
}

// An error in the file text comes out in the error of the merged result, so callers need to check
// just that one field.
OptionsInForce merged(std::vector<std::string> arguments, const std::string& file_text) {
  return merge_config(parse_command_line(arguments), parse_config_text(file_text, "k.conf"));
}

TEST(ConfigFile, TheCommandLineWins) {
  // Palette and headless are set on both sides with different values, while scale and mute stand
  // in the file alone and must survive the merge.
  const OptionsInForce in_force = merged({"--palette", "white", "--headless", "x.kem"},
                                         "scale = 3\npalette = green\nheadless = no\nmute = yes\n");
  ASSERT_EQ("", in_force.error);
  EXPECT_EQ(3, in_force.options.scale);
  EXPECT_EQ(PaletteName::white, in_force.options.palette);
  EXPECT_TRUE(in_force.options.headless);
  EXPECT_TRUE(in_force.options.mute);
}

TEST(ConfigFile, AMountOnTheCommandLineReplacesOnlyItsDrive) {
  // The drive letter is given in small on one side and in capitals on the other; both mean the key
  // 'D', so /usr takes the place of D:/tmp and E: is left alone.
  const OptionsInForce in_force = merged({"--mount=d:/usr"}, "mount = D:/tmp\nmount = E:/var\n");
  ASSERT_EQ("", in_force.error);
  EXPECT_EQ((std::map<char, std::filesystem::path>{
                {'D', "/usr"},
                {'E', "/var"}
  }),
            in_force.options.mounts);
}

TEST(ConfigFile, KeysOnTheCommandLineReplaceTheFilesKeys) {
  // Several keys lines in the file add up, each ending in a newline. A --keys argument drops them
  // all: the result is "b\n", not "a\nc\nb\n".
  EXPECT_EQ("b\n", merged({"--keys=b"}, "keys = a\nkeys = c\n").options.keys_text);
  EXPECT_EQ("a\nc\n", merged({}, "keys = a\nkeys = c\n").options.keys_text);
}

TEST(ConfigFile, ALineTheCommandLineOverridesIsStillChecked) {
  // The 2 from the command line would win anyway, yet the bad value in the file still makes the
  // merge fail.
  EXPECT_EQ("k.conf:1: scale takes a whole number from 1 to 16, not 'big'",
            merged({"--scale=2"}, "scale = big\n").error);
}

TEST(ConfigFile, PrintsTheOptionsInForceWithTheDefaults) {
  const OptionsInForce in_force = merged({"--mute", "--scale", "4", "--mount=E:/srv", "x.kem"},
                                         "scale = 3\nmount = D:/tmp\nmount = E:/var\n");
  ASSERT_EQ("", in_force.error);
  const std::string text = config_text(in_force.settings);
  // Every option once (a mount once a drive), in the option table's order, defaults included.
  std::size_t from = 0;
  // Each search starts where the last one hit, so a line that is present but out of order is not
  // found and the test fails.
  for (const char* line :
       {"clock = real\n", "console = utf8\n", "mount = D:/tmp\n", "mount = E:/srv\n", "scale = 4\n",
        "aspect = lcd\n", "palette = lcd\n", "headless = no\n", "mute = yes\n"}) {
    const std::size_t at = text.find(line, from);
    ASSERT_NE(std::string::npos, at) << line << " in\n" << text;
    from = at;
  }
  // E:/var was replaced by E:/srv and must leave no trace. The help option must not be printed
  // either, as a config file that names it is refused.
  EXPECT_EQ(std::string::npos, text.find("E:/var"));
  EXPECT_EQ(std::string::npos, text.find("help"));
  // What it prints reads back as the same options.
  const OptionsInForce again = merged({}, text);
  ASSERT_EQ("", again.error);
  EXPECT_EQ(text, config_text(again.settings));
}

// A null pointer means that the variable is unset, an empty string that it is set to nothing. The
// two are different states of the environment, and both are tried.
struct PathCase {
  const char* config_home;
  const char* home;
  std::optional<std::filesystem::path> path;
};

class DefaultConfigPath : public ::testing::TestWithParam<PathCase> {};

// setenv needs a string for the value, so a null pointer has to become a call of unsetenv instead.
void set_or_unset(const char* name, const char* value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

TEST_P(DefaultConfigPath, FollowsTheXdgVariables) {
  // The value is copied because the pointer from getenv may no longer hold after the environment
  // is changed below.
  const std::string saved_home = getenv("HOME") ? getenv("HOME") : "";
  set_or_unset("XDG_CONFIG_HOME", GetParam().config_home);
  set_or_unset("HOME", GetParam().home);
  // EXPECT lets the test go on after a mismatch, so the lines below still put HOME back for later
  // tests.
  EXPECT_EQ(GetParam().path, default_config_path());
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", saved_home.c_str(), 1);
}

// An empty XDG_CONFIG_HOME counts as unset: both cases fall back to .config under HOME. With
// neither variable there is no default path at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultConfigPath,
    ::testing::Values(PathCase{"/cfg", "/home/u", "/cfg/kemu/kemu.conf"},
                      PathCase{"", "/home/u", "/home/u/.config/kemu/kemu.conf"},
                      PathCase{nullptr, "/home/u", "/home/u/.config/kemu/kemu.conf"},
                      PathCase{nullptr, nullptr, std::nullopt}));

}  // namespace
}  // namespace kemu::platform
