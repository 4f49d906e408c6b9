// The file list: patterns, directory parts, sorting, the walk, lookups by number, the
// published count and entries as a started program sees them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temporary_directory.h"
#include "test_host.h"
#include "vars/file_list.h"
#include "vars/shared_service.h"

namespace kemu::vars {
namespace {

namespace fs = std::filesystem;

TEST(ListPatterns, CutAtPlusAndSemicolonWithoutBlanks) {
  EXPECT_EQ(list_patterns("*.pcx"), std::vector<std::string>{"*.pcx"});
  // Blanks and tabs are dropped inside a pattern as well as around it, so "a\t.bmp" becomes
  // "a.bmp".
  EXPECT_EQ(list_patterns(" *.pcx + a\t.bmp;c.x"),
            (std::vector<std::string>{"*.pcx", "a.bmp", "c.x"}));
  // Empty parts between separators are skipped, so a text of separators alone gives no pattern.
  EXPECT_EQ(list_patterns("++a;;b+"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(list_patterns("+").empty());
  EXPECT_TRUE(list_patterns(" ; ").empty());
  std::string many;
  for (int i = 0; i < 70; ++i)
    many += "p" + std::to_string(i) + "+";
  // Of the 70 patterns p0 to p69 the first 64 are kept and the rest are dropped without an error,
  // which makes p63 the last.
  const std::vector<std::string> patterns = list_patterns(many);
  ASSERT_EQ(patterns.size(), max_list_patterns);
  EXPECT_EQ(patterns.back(), "p63");
}

struct JoinCase {
  std::string pattern;
  std::string joined;
};

class JoinDirectory : public ::testing::TestWithParam<JoinCase> {};

// Each pattern is joined with the found name A.PCX, so the rows differ only in how much of the
// pattern stays in front.
TEST_P(JoinDirectory, KeepsThePatternsDirectoryPart) {
  EXPECT_EQ(join_directory(GetParam().pattern, "A.PCX"), GetParam().joined);
}

INSTANTIATE_TEST_SUITE_P(
    Names, JoinDirectory,
    ::testing::Values(JoinCase{"*.pcx", "A.PCX"}, JoinCase{"pics\\*.pcx", "pics\\A.PCX"},
                      JoinCase{"c:*.pcx", "c:A.PCX"}, JoinCase{"c:\\x\\y\\?.p", "c:\\x\\y\\A.PCX"},
                      JoinCase{"a:b:*.p", "a:A.PCX"}, JoinCase{"x\\c:*", "x\\A.PCX"},
                      JoinCase{"pics/*.pcx", "pics/A.PCX"}, JoinCase{"a\\b/c\\*", "a\\b/c\\A.PCX"},
                      // The trail byte of a double-byte character is no separator.
                      JoinCase{"\x95\x5c*.pcx", "A.PCX"},
                      JoinCase{"\x95\x5c\\*.pcx", "\x95\x5c\\A.PCX"}));

// A joined name is never cut: cut, it would name another file.
TEST(JoinDirectoryLength, KeepsTheWholeName) {
  // The joined name has 75+1+12, or 88, characters.
  const std::string joined = join_directory(std::string(75, 'd') + "\\*", "ABCDEFGH.PCX");
  EXPECT_EQ(joined, std::string(75, 'd') + "\\ABCDEFGH.PCX");
}

// A folder of files in the working directory and an interpreter with its service installed.
class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The working directory belongs to the whole process, so it is saved before SetUp moves it and
    // TearDown can put it back for the tests that follow.
    saved_directory_ = fs::current_path();
    // A canonical path is absolute, so root_ still names the folder after the working directory
    // has changed.
    root_ = fs::canonical(testing::fresh_temporary_directory("kemu-list"));
    fs::create_directories(root_ / "pics");
    fs::create_directories(root_ / "d.pcx");  // a directory: never listed
    for (const char* name : {"b.pcx", "a.pcx", "C.PCX", "x.bmp", ".hidden.pcx", "ソ.pcx",
                             "pics/z.pcx", "pics/y.pcx"}) {
      // Each file holds its own name as text, so its size is known: x.bmp has 5 bytes.
      std::ofstream(root_ / name) << name;
    }
    // The patterns of the tests are relative, so they are looked up from here.
    fs::current_path(root_);
    // The entries need the installed service; without it a build finds no room for them.
    ASSERT_TRUE(interpreter().service.install());
  }

  void TearDown() override {
    // The list is released while the service is still installed, and the service is withdrawn
    // after that.
    release_file_list(interpreter());
    interpreter().service.withdraw();
    // The folder is left before it is deleted, since some systems refuse to remove the working
    // directory.
    fs::current_path(saved_directory_);
    fs::remove_all(root_);
  }

  core::Interpreter& interpreter() { return host_.interpreter(); }

  std::vector<std::string> walked_names() {
    std::vector<std::string> names;
    // Step 0 starts the walk at the first entry, and a later step goes on from the place last
    // reached, so the steps have to be taken in order. The loop has no bound of its own and ends
    // at the null entry.
    for (std::uint16_t step = 0;; ++step) {
      const FileListEntry* entry = next_file_entry(interpreter(), step);
      if (!entry) return names;
      names.emplace_back(entry->name);
    }
  }

  // The names as a started program finds them: from the published anchor, link by link.
  std::vector<std::string> names_through_the_service() {
    std::vector<std::string> names;
    const FileListEntry* anchor = read_file_list_anchor();
    if (!anchor) return names;
    // The first entry's back link must point to the anchor, which has the offset of entry 0.
    std::uint32_t previous = platform::file_entry_offset(0);
    // Offset 0 ends the chain, so an anchor whose next is 0 is an empty list.
    for (std::uint32_t offset = anchor->next; offset != 0;) {
      const FileListEntry* entry = read_file_entry(offset);
      // Each entry must point back to the one it was reached from. If a link is wrong the names
      // found so far are dropped for a text that matches no expected list, and the test fails.
      if (!entry || entry->prev != previous) return {"broken link"};
      names.emplace_back(entry->name);
      previous = offset;
      offset = entry->next;
    }
    return names;
  }

  fs::path saved_directory_;
  fs::path root_;
  kemu::testing::TestHost host_;
};

// The result is 0 when the list holds at least one pattern, even if nothing matches, and -1 when
// it holds none.
struct BuildCase {
  std::string pattern_list;
  int result;
  std::vector<std::string> names;
};

class BuildFileList : public FileListTest, public ::testing::WithParamInterface<BuildCase> {};

// The same list is read in four ways: by kemu's own walk, by the published links, by the
// interpreter's count and by the published count. An update that misses one of them fails here.
TEST_P(BuildFileList, ListsTheMatchesSortedByFullName) {
  EXPECT_EQ(build_file_list(interpreter(), GetParam().pattern_list), GetParam().result);
  EXPECT_EQ(walked_names(), GetParam().names);
  EXPECT_EQ(names_through_the_service(), GetParam().names);
  EXPECT_EQ(file_list_count(interpreter()), GetParam().names.size());
  EXPECT_EQ(read_file_count(), static_cast<std::int32_t>(GetParam().names.size()));
}

// One double-byte character, so "?" matches it; it sorts after every ASCII name.
const std::string katakana_so = "\x83\x5c.PCX";

// Found names come back in capitals, while the directory part stays as typed. Sorting takes the
// full name, so B.PCX comes before pics\Y.PCX because a capital B sorts below a small p. A file
// matched by three patterns is listed three times, and a missing directory adds nothing without
// spoiling the other patterns.
INSTANTIATE_TEST_SUITE_P(
    Patterns, BuildFileList,
    ::testing::Values(
        BuildCase{
            "*.pcx", 0, {"A.PCX", "B.PCX", "C.PCX", katakana_so}
},
        BuildCase{"pics\\*.pcx", 0, {"pics\\Y.PCX", "pics\\Z.PCX"}},
        BuildCase{"c:?.pcx", 0, {"c:A.PCX", "c:B.PCX", "c:C.PCX", "c:" + katakana_so}},
        BuildCase{"*.bmp+?.pcx", 0, {"A.PCX", "B.PCX", "C.PCX", "X.BMP", katakana_so}},
        BuildCase{"a.pcx+a.pcx+A.PCX", 0, {"A.PCX", "A.PCX", "A.PCX"}},
        BuildCase{"pics\\*.pcx+b.pcx", 0, {"B.PCX", "pics\\Y.PCX", "pics\\Z.PCX"}},
        BuildCase{"b.pcx;x.bmp", 0, {"B.PCX", "X.BMP"}}, BuildCase{" b . pcx ", 0, {"B.PCX"}},
        BuildCase{"none.*", 0, {}}, BuildCase{"missing\\*.pcx+x.bmp", 0, {"X.BMP"}},
        BuildCase{"+", -1, {}}, BuildCase{";", -1, {}}));

TEST_F(FileListTest, EntriesCarryTheSearchsSizeDateAndTime) {
  ASSERT_EQ(build_file_list(interpreter(), "x.bmp"), 0);
  const FileListEntry* entry = next_file_entry(interpreter(), 0);
  ASSERT_NE(entry, nullptr);
  // The date and time depend on when SetUp wrote the file, so the expected values come from a
  // search of the same file.
  const std::vector<platform::FoundFile> found = host_.host().find_files("x.bmp");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(entry->file_size, 5u);
  EXPECT_EQ(entry->file_date, found[0].dos_date);
  EXPECT_EQ(entry->file_time, found[0].dos_time);
  EXPECT_EQ(next_file_entry(interpreter(), 1), nullptr);
}

TEST_F(FileListTest, ALaterListReplacesTheEarlierOne) {
  ASSERT_EQ(build_file_list(interpreter(), "*.pcx"), 0);
  ASSERT_EQ(build_file_list(interpreter(), "x.bmp"), 0);
  EXPECT_EQ(walked_names(), std::vector<std::string>{"X.BMP"});
  EXPECT_EQ(file_list_count(interpreter()), 1);
  // A build that fails for want of a pattern also clears the earlier list; it does not leave the
  // old names in place.
  ASSERT_EQ(build_file_list(interpreter(), "+"), -1);
  EXPECT_EQ(walked_names(), std::vector<std::string>{});
  EXPECT_EQ(file_list_count(interpreter()), 0);
}

TEST_F(FileListTest, ReleaseEmptiesTheListAndItsCount) {
  ASSERT_EQ(build_file_list(interpreter(), "*.pcx"), 0);
  release_file_list(interpreter());
  EXPECT_EQ(file_list_count(interpreter()), 0);
  EXPECT_EQ(walked_names(), std::vector<std::string>{});
  EXPECT_EQ(names_through_the_service(), std::vector<std::string>{});
  // Release empties the list but leaves the service usable, so a new list can be built without
  // installing it again.
  ASSERT_EQ(build_file_list(interpreter(), "pics\\*.pcx"), 0);
  EXPECT_EQ(walked_names(), (std::vector<std::string>{"pics\\Y.PCX", "pics\\Z.PCX"}));
}

// A name too long for an entry's field is listed, counted and given whole by kemu; a
// started program finds its entry with the name field empty.
TEST_F(FileListTest, ANameTooLongForTheFieldIsListedWhole) {
  const std::string base(79, 'L');
  std::ofstream(root_ / (base + "_tail.val")) << "a";
  // This file's name is the first 79 characters of the other one. If the long name were cut there,
  // it would name this file, which the pattern *.val must not match.
  std::ofstream(root_ / base) << "b";
  ASSERT_EQ(build_file_list(interpreter(), "*.val"), 0);
  EXPECT_EQ(file_list_count(interpreter()), 1);
  EXPECT_EQ(file_list_name(interpreter(), 0), base + "_TAIL.VAL");
  const FileListEntry* entry = next_file_entry(interpreter(), 0);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(listed_name(interpreter(), *entry), base + "_TAIL.VAL");
  // The result is one empty name and not an empty list: the entry is still linked and can be
  // reached.
  EXPECT_EQ(names_through_the_service(), std::vector<std::string>{""});
}

struct LookupCase {
  std::int32_t n;
  std::optional<std::string> name;
};

class FileListName : public FileListTest, public ::testing::WithParamInterface<LookupCase> {};

// A number outside the list gives no name and prints nothing, so a script can ask past the end
// without disturbing the screen.
TEST_P(FileListName, GivesEntryNOrNothingSilently) {
  ASSERT_EQ(build_file_list(interpreter(), "?.pcx"), 0);
  EXPECT_EQ(file_list_name(interpreter(), GetParam().n), GetParam().name);
  EXPECT_EQ(host_.console(), "");
}

// The list has four entries, numbered 0 to 3, so 4 is the first number past the end. The rows -1
// and 65535 have the same low 16 bits, and neither may wrap round to an entry.
INSTANTIATE_TEST_SUITE_P(Lookups, FileListName,
                         ::testing::Values(LookupCase{0, "A.PCX"}, LookupCase{2, "C.PCX"},
                                           LookupCase{3, katakana_so}, LookupCase{4, std::nullopt},
                                           LookupCase{-1, std::nullopt},
                                           LookupCase{65535, std::nullopt}));

TEST_F(FileListTest, ALookupRestartsTheSharedWalk) {
  ASSERT_EQ(build_file_list(interpreter(), "?.pcx"), 0);
  ASSERT_NE(next_file_entry(interpreter(), 0), nullptr);
  EXPECT_EQ(file_list_name(interpreter(), 1), "B.PCX");
  // The lookup of entry 1 has moved the shared walk to B.PCX, so this step gives the entry after
  // it. Without the lookup, step 1 would have given B.PCX.
  const FileListEntry* after = next_file_entry(interpreter(), 1);
  ASSERT_NE(after, nullptr);
  EXPECT_STREQ(after->name, "C.PCX");
}

TEST_F(FileListTest, ACountBeyondTheEntriesNamesTheStepThatFoundNone) {
  ASSERT_EQ(build_file_list(interpreter(), "?.pcx"), 0);
  // With a published count of 6, number 5 passes as listed and the walk for it begins. Entries 0
  // to 3 exist and step 4 finds none, so the message names 4 and not the 5 that was asked for.
  interpreter().service.publish_file_count(6);
  EXPECT_EQ(file_list_name(interpreter(), 5), std::nullopt);
  EXPECT_EQ(host_.console(), "cannot find file No.4\r\n");
}

TEST_F(FileListTest, WithoutTheServiceThereIsNoRoomForEntries) {
  // TearDown withdraws the service once more after this test, so a second withdrawal has to be
  // harmless.
  interpreter().service.withdraw();
  EXPECT_EQ(build_file_list(interpreter(), "*.pcx"), 0);
  EXPECT_EQ(next_file_entry(interpreter(), 0), nullptr);
  // Without the service the count reads 65535 and not 0, which tells this state from an empty
  // list.
  EXPECT_EQ(file_list_count(interpreter()), 0xFFFF);
}

// The break has to be typed at the very start, so this test makes its own host instead of using
// the fixture.
TEST(FileListCtrlBreak, APendingBreakAddsNoNamesAndStaysSet) {
  kemu::testing::TestHost host("@0 ctrl-break");
  core::Interpreter& interpreter = host.interpreter();
  ASSERT_TRUE(interpreter.service.install());
  // This look makes the break pending and, by keeping the flag, leaves it for the build to find.
  ASSERT_TRUE(interpreter.check_break(core::BreakCheck::keep_flag));
  EXPECT_EQ(build_file_list(interpreter, "/*"), 0);
  EXPECT_EQ(next_file_entry(interpreter, 0), nullptr);
  EXPECT_EQ(file_list_count(interpreter), 0);
  // The build must leave the flag set, so that the break is still there for whoever checks next.
  EXPECT_TRUE(interpreter.check_break(core::BreakCheck::keep_flag));
  // There is no fixture to clean up here, so the test releases the list and withdraws the service
  // itself, in the same order as TearDown.
  release_file_list(interpreter);
  interpreter.service.withdraw();
}

}  // namespace
}  // namespace kemu::vars
