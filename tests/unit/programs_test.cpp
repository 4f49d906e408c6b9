// Tests of system and child: the words of a command text, the names a program is tried as,
// the search through the current directory and PATH, and the start itself.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/programs.h"
#include "temporary_directory.h"
#include "test_host.h"

namespace kemu::host {
namespace {

namespace fs = std::filesystem;

using Words = std::vector<std::string>;

struct WordsCase {
  const char* text;
  Words words;
};

class SplitWords : public ::testing::TestWithParam<WordsCase> {};

// Only blanks and tabs separate words. Quotes do not group, so "a b" in quotes gives two words
// that each keep one quote mark, and semicolons, line feeds and carriage returns are ordinary
// characters.
TEST_P(SplitWords, CutsAtRunsOfBlanksAndTabs) {
  EXPECT_EQ(split_words(GetParam().text), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Programs, SplitWords,
                         ::testing::Values(
                             WordsCase{
                                 "", {}
},
                             WordsCase{" \t ", {}},
                             WordsCase{"prog.exe a b", {"prog.exe", "a", "b"}},
                             WordsCase{"  p \t\t a  ", {"p", "a"}},
                             WordsCase{"p \"a b\" ; c", {"p", "\"a", "b\"", ";", "c"}},
                             WordsCase{"p a\nb\rc", {"p", "a\nb\rc"}}));

// The words are the numbers 0 to 69. The first 63 are kept, ending in 62, and the rest are dropped
// without an error.
TEST(SplitWords, KeepsAtMostSixtyThreeWords) {
  std::string text;
  for (int word = 0; word < 70; ++word)
    text += std::to_string(word) + " ";
  const Words words = split_words(text);
  ASSERT_EQ(words.size(), max_program_words);
  EXPECT_EQ(words.back(), "62");
}

struct CandidatesCase {
  const char* name;
  Words candidates;
};

class ProgramNames : public ::testing::TestWithParam<CandidatesCase> {};

// The name as given comes first. Without an extension it is also tried with .com and .exe; with
// either of those, in any case, it is also tried without. Another extension, as in run.bat, adds
// nothing. A dot in a directory name or at the very start does not count as an extension.
TEST_P(ProgramNames, AreTriedInOrder) {
  EXPECT_EQ(program_name_candidates(GetParam().name), GetParam().candidates);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramNames,
    ::testing::Values(
        CandidatesCase{
            "zorva", {"zorva", "zorva.com", "zorva.exe"}
},
        CandidatesCase{"ZORVA.EXE", {"ZORVA.EXE", "ZORVA"}},
        CandidatesCase{"prog.Com", {"prog.Com", "prog"}}, CandidatesCase{"run.bat", {"run.bat"}},
        CandidatesCase{"a.b.exe", {"a.b.exe", "a.b"}},
        CandidatesCase{"dir.d\\prog", {"dir.d\\prog", "dir.d\\prog.com", "dir.d\\prog.exe"}},
        CandidatesCase{".profile", {".profile", ".profile.com", ".profile.exe"}}));

// A directory of small programs: the test starts in <root>/work, with <root>/bin on PATH.
class ProgramSearch : public ::testing::Test {
 protected:
  // The current directory and PATH belong to the whole process, so both are saved here for
  // TearDown to put back.
  void SetUp() override {
    root_ = testing::fresh_temporary_directory("kemu-programs");
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "bin");
    old_directory_ = fs::current_path();
    fs::current_path(root_ / "work");
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    // The directory "none" is never created, so a search that reaches PATH must get past a missing
    // entry before it comes to bin.
    setenv("PATH", ((root_ / "none").string() + ":" + (root_ / "bin").string()).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    // Leaves the work directory before the tree that holds it is removed.
    fs::current_path(old_directory_);
    fs::remove_all(root_);
  }
  // A shell script that appends its name and arguments to <root>/ran.
  void program(const fs::path& relative, bool executable = true) {
    const fs::path path = root_ / relative;
    // The log path is absolute, so the script can run from any directory. The stream closes at the
    // end of the statement, which matters because Linux refuses to execute a file that is still
    // open for writing.
    std::ofstream(path) << "#!/bin/sh\necho \"" << relative.string() << " $*\" >> "
                        << (root_ / "ran").string() << "\n";
    chmod(path.c_str(), executable ? 0755 : 0644);
  }
  // The result is given relative to the root, so the expectations need not know the temporary
  // directory's name.
  std::optional<std::string> found(std::string_view name) {
    const auto path = find_program(host_.host(), name);
    if (!path) return std::nullopt;
    return fs::relative(*path, root_).string();
  }
  std::string ran() const {
    std::ifstream file(root_ / "ran");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  fs::path root_;
  fs::path old_directory_;
  std::string old_path_;
  testing::TestHost host_;
};

TEST_F(ProgramSearch, CurrentDirectoryFirstThenPath) {
  program("work/prog.exe");
  program("bin/prog");
  program("bin/tool");
  program("work/notes.txt", false);
  program("bin/notes.txt");
  EXPECT_EQ(found("PROG"), "work/prog.exe");
  EXPECT_EQ(found("prog.com"), "bin/prog");
  EXPECT_EQ(found("Tool.EXE"), "bin/tool");
  EXPECT_EQ(found("notes.txt"), "bin/notes.txt");  // the one here may not be run
  EXPECT_EQ(found("missing"), std::nullopt);
}

// bin/tool is on PATH, yet "sub/tool" must not find it. The helper in work/sub shows that
// backslashes, upper case and an extra .EXE are still resolved when a directory is given.
TEST_F(ProgramSearch, ANameWithADirectoryIsNotLookedForOnThePath) {
  program("bin/tool");
  fs::create_directories(root_ / "work" / "sub");
  program("work/sub/helper");
  EXPECT_EQ(found("sub/tool"), std::nullopt);
  EXPECT_EQ(found("SUB\\HELPER.EXE"), "work/sub/helper");
  EXPECT_EQ(found("c:sub/helper"), "work/sub/helper");  // C:, the current drive
  EXPECT_EQ(found("c:\\sub\\helper"), std::nullopt);    // its root is the host root
}

TEST_F(ProgramSearch, AnEmptyPathEntryIsTheCurrentDirectory) {
  program("work/here");
  setenv("PATH", ":/nonexistent", 1);
  EXPECT_EQ(found("here"), "work/here");
}

TEST_F(ProgramSearch, ChildRunsTheProgramWithItsWords) {
  program("bin/show");
  core::Interpreter& interpreter = host_.interpreter();
  interpreter.program.start();
  // The node goes in before its text is compiled, and both use the same line number.
  interpreter.program.append_node(1, core::StatementCode::child);
  ASSERT_EQ(compile_command(interpreter, 1, "show.exe  one\t\"two three\""), 0);
  interpreter.current_node = interpreter.program.tail();
  EXPECT_EQ(run_child(interpreter), nullptr);  // the last node: no next
  // show.exe is found as bin/show by dropping the extension. The script joins its arguments with
  // single blanks, so the tab in the command text comes out as a blank.
  EXPECT_EQ(ran(), "bin/show one \"two three\"\n");
}

TEST_F(ProgramSearch, SystemUsesComspecWithTheSwitch) {
  program("bin/shell");
  // The shell's name goes through the same search as other programs: SHELL is found as bin/shell
  // on PATH.
  setenv("COMSPEC", "SHELL", 1);
  core::Interpreter& interpreter = host_.interpreter();
  interpreter.program.start();
  interpreter.program.append_node(1, core::StatementCode::system);
  ASSERT_EQ(compile_command(interpreter, 1, "dir /w ; all"), 0);
  interpreter.program.append_node(2, core::StatementCode::system);
  ASSERT_EQ(compile_command(interpreter, 2, ""), 0);
  interpreter.current_node = interpreter.program.first();
  // There are two nodes, so the one after the first is the tail.
  EXPECT_EQ(run_system(interpreter), interpreter.program.tail());
  interpreter.current_node = interpreter.program.tail();
  run_system(interpreter);
  // TearDown restores PATH but not COMSPEC, so the test clears it itself.
  unsetenv("COMSPEC");
  // A command text is passed on after -c with its semicolon intact. An empty text starts the shell
  // without the switch; the blank at the end of that line comes from the script's echo.
  EXPECT_EQ(ran(), "bin/shell -c dir /w ; all\nbin/shell \n");
}

TEST(CommandText, IsRefusedWhenAbsentOrLongerThanItsField) {
  struct Case {
    std::optional<std::string> text;
    int result;
  };
  // An absent text is refused but an empty one is accepted. The two long texts sit on either side
  // of the limit: exactly max_command_length fits, one more character does not.
  const Case cases[] = {
      {std::nullopt, -1},
      {                                  "",           0  },
      {     std::string(max_command_length,           'x'),             0},
      { std::string(max_command_length + 1,          'x'),            -1}
  };
  for (const Case& c : cases) {
    // A new host for each case keeps the console free of the previous case's message.
    testing::TestHost host;
    core::Interpreter& interpreter = host.interpreter();
    interpreter.program.start();
    interpreter.program.append_node(3, core::StatementCode::system);
    EXPECT_EQ(compile_command(interpreter, 3, c.text), c.result);
    EXPECT_EQ(host.console(), c.result ? "\r\n 3:syntax error.\r\n" : "");
  }
}

}  // namespace
}  // namespace kemu::host
