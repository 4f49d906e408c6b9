// Tests of the variable files: the safe replacement of a file, the library's bytes and
// codes, and how read and write take their arguments apart.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/interpreter.h"
#include "platform/files/file_replace.h"
#include "temporary_directory.h"
#include "test_host.h"
#include "varfile/transfer.h"
#include "varfile/variable_file.h"

namespace kemu {
namespace {

namespace fs = std::filesystem;

// Checks three layers in turn: the platform's file replacement, the variable file library on top
// of it, and the parsing of the read and write arguments. The fixture Directory gives each test
// its own root_, and the fixtures for replacement, disk space, moves and the library derive from
// it. The tests there put a starting file, run one or more calls, then compare the outcome with
// the bytes left behind. Many also compare the whole list of names, which shows up a leftover
// temporary file. The argument tests need no directory: they compile text into a program node and
// look at its record.
std::string contents_of(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  // A file that cannot be opened gives an empty string, just as an empty file does, so a test that
  // must tell the two apart also looks at names().
  text << file.rdbuf();
  return text.str();
}

void put(const fs::path& path, const std::string& bytes) {
  // The stream is a temporary, so the file is flushed and closed when the statement ends and the
  // code under test sees all the bytes. An existing file is truncated first.
  std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh directory per test, removed afterwards.
class Directory : public ::testing::Test {
 protected:
  void SetUp() override { root_ = testing::fresh_temporary_directory("kemu-varfile"); }
  void TearDown() override { fs::remove_all(root_); }
  // Every name in the directory, hidden ones included.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(root_))
      found.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no fixed order, so the list is sorted before it is
    // compared with a literal one.
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path root_;
};

using FileReplace = Directory;

TEST_F(FileReplace, CreatesAnAbsentFile) {
  platform::DiskSpace space(std::nullopt);
  // The length is given because the contents end in a zero byte, at which a plain literal would be
  // cut to three bytes.
  EXPECT_EQ(platform::replace_file_safely(root_ / "new.val", std::string("KM\1\0", 4), "KM", space),
            platform::ReplaceOutcome::replaced);
  EXPECT_EQ(contents_of(root_ / "new.val"), std::string("KM\1\0", 4));
  EXPECT_EQ(names(), std::vector<std::string>{"new.val"});
}

TEST_F(FileReplace, ReplacesAnAllowedFileKeepingItsPermissions) {
  put(root_ / "old.val", "KMold content");
  // 0640 differs from the 0644 that a new file gets under the common umask 022, so a replacement
  // that forgot to carry the permissions over would show.
  ASSERT_EQ(chmod((root_ / "old.val").c_str(), 0640), 0);
  platform::DiskSpace space(std::nullopt);
  EXPECT_EQ(platform::replace_file_safely(root_ / "old.val", "KMnew", "KM", space),
            platform::ReplaceOutcome::replaced);
  EXPECT_EQ(contents_of(root_ / "old.val"), "KMnew");
  // The mask leaves out the set-id and sticky bits and compares just the nine read, write and
  // execute bits.
  EXPECT_EQ(fs::status(root_ / "old.val").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(names(), std::vector<std::string>{"old.val"});
}

TEST_F(FileReplace, RefusesAFileWithoutTheHead) {
  // The first byte matches the head and the second does not, so a check of the K alone would let
  // this file be overwritten.
  put(root_ / "notes.txt", "KEMU notes");
  platform::DiskSpace space(std::nullopt);
  EXPECT_EQ(platform::replace_file_safely(root_ / "notes.txt", "KMnew", "KM", space),
            platform::ReplaceOutcome::refused);
  EXPECT_EQ(contents_of(root_ / "notes.txt"), "KEMU notes");
  EXPECT_EQ(names(), std::vector<std::string>{"notes.txt"});
}

TEST_F(FileReplace, FullDiskLeavesTheOldFileAndNoTemporaryFile) {
  put(root_ / "old.val", "KMold");
  // KMnew takes five bytes, one more than there is. The five bytes of KMold are already on the
  // disk and do not count.
  platform::DiskSpace space(4);
  EXPECT_EQ(platform::replace_file_safely(root_ / "old.val", "KMnew", "KM", space),
            platform::ReplaceOutcome::cannot_write);
  EXPECT_EQ(contents_of(root_ / "old.val"), "KMold");
  EXPECT_EQ(names(), std::vector<std::string>{"old.val"});
  // The same DiskSpace is used again: KMne fits in exactly four bytes only if the failed attempt
  // above gave back whatever it had taken.
  EXPECT_EQ(platform::replace_file_safely(root_ / "old.val", "KMne", "KM", space),
            platform::ReplaceOutcome::replaced);
  // The four bytes of old.val use up the space, so even one byte in a second file is too much.
  EXPECT_EQ(platform::replace_file_safely(root_ / "other.val", "K", "KM", space),
            platform::ReplaceOutcome::cannot_write);
  EXPECT_EQ(contents_of(root_ / "old.val"), "KMne");
}

struct DiskFreeCase {
  const char* what;
  std::uint64_t free_bytes;
  std::string existing;  // what old.val holds before the run; empty for no file
  std::vector<std::pair<std::string, std::size_t>> writes;  // file and size, in order
  // One outcome for each entry of writes, in the same order, as the two lists are compared whole.
  std::vector<platform::ReplaceOutcome> outcomes;
};

class DiskFree : public Directory, public ::testing::WithParamInterface<DiskFreeCase> {};

// What counts against --disk-free is what the run's files take after each write.
TEST_P(DiskFree, CountsWhatTheRunsFilesTakeNow) {
  const DiskFreeCase& c = GetParam();
  if (!c.existing.empty()) put(root_ / "old.val", c.existing);
  // One DiskSpace serves all the writes of a case, so what an earlier write took bears on the
  // later ones.
  platform::DiskSpace space(c.free_bytes);
  std::vector<platform::ReplaceOutcome> outcomes;
  for (const auto& [name, size] : c.writes) {
    // The size includes the two bytes of the head, so 54 gives 52 times x. A size below 2 would
    // wrap around in the unsigned subtraction and make the string constructor throw.
    const std::string contents = "KM" + std::string(size - 2, 'x');
    outcomes.push_back(platform::replace_file_safely(root_ / name, contents, "KM", space));
  }
  EXPECT_EQ(c.outcomes, outcomes) << c.what;
}

constexpr auto replaced = platform::ReplaceOutcome::replaced;
constexpr auto full = platform::ReplaceOutcome::cannot_write;

// In the first case adding up every write would reach 108 of 100 at the second one. In the second
// case 54 + 54 = 108 is too much, while 54 + 46 = 100 just fits, so the limit itself is allowed.
// In the third the 90 bytes already there exceed the limit of 60 without counting; 54 + 6 = 60
// fits and 54 + 7 = 61 does not.
INSTANTIATE_TEST_SUITE_P(Cases, DiskFree,
                         ::testing::Values(
                             DiskFreeCase{
                                 "a file written again gives its old bytes back",
                                 100,
                                 "",
                                 {{"a.val", 54}, {"a.val", 54}, {"a.val", 54}},
                                 {replaced,      replaced,      replaced     }
},
                             DiskFreeCase{"two files count together",
                                          100,
                                          "",
                                          {{"a.val", 54}, {"b.val", 54}, {"b.val", 46}},
                                          {replaced, full, replaced}},
                             DiskFreeCase{
                                 "a file that was there before counts only with what the run wrote",
                                 60,
                                 "KM" + std::string(88, 'o'),
                                 {{"old.val", 54}, {"a.val", 6}, {"a.val", 7}},
                                 {replaced, replaced, full}}));

TEST_F(FileReplace, MissingDirectoryCannotCreate) {
  platform::DiskSpace space(std::nullopt);
  // The parent directory is not made on the way, and the failure is told apart from running out of
  // space, which gives cannot_write.
  EXPECT_EQ(platform::replace_file_safely(root_ / "none" / "x.val", "KM", "KM", space),
            platform::ReplaceOutcome::cannot_create);
}

TEST_F(FileReplace, FollowsALinkToTheFileItNames) {
  put(root_ / "real.val", "KMold");
  // The link's text is relative, so it is resolved from the link's own directory and not from the
  // working directory.
  fs::create_symlink("real.val", root_ / "link.val");
  platform::DiskSpace space(std::nullopt);
  EXPECT_EQ(platform::replace_file_safely(root_ / "link.val", "KMnew", "KM", space),
            platform::ReplaceOutcome::replaced);
  // Moving the new file onto the link's own name would turn the link into a plain file and leave
  // real.val with its old contents.
  EXPECT_TRUE(fs::is_symlink(root_ / "link.val"));
  EXPECT_EQ(contents_of(root_ / "real.val"), "KMnew");
}

// What the file at the name became between the check and the move decides.
struct MoveCase {
  const char* name;
  std::optional<std::string> at_path;  // nullopt: no file there
  platform::ReplaceOutcome outcome;
  std::string path_after;
};

class MoveReplacement : public Directory, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveReplacement, NeverLosesAFileThatIsNotAllowed) {
  const MoveCase& c = GetParam();
  // Stands in for the finished temporary file, so the last step of a replacement can be tested
  // without a race.
  put(root_ / ".tmp", "KMnew");
  if (c.at_path) put(root_ / "target", *c.at_path);
  EXPECT_EQ(platform::move_replacement(root_ / ".tmp", root_ / "target", "KM"), c.outcome);
  EXPECT_EQ(contents_of(root_ / "target"), c.path_after);
  // The temporary file must be gone whether it was moved or refused. This also proves that the
  // empty target still exists, which its contents alone cannot show.
  EXPECT_EQ(names(), std::vector<std::string>{"target"});
}

// An empty file at the target is not the same as none: it lacks the head and is kept, whereas a
// vanished one leaves the name free for the move.
INSTANTIATE_TEST_SUITE_P(
    FileReplace, MoveReplacement,
    ::testing::Values(
        MoveCase{"Vanished", std::nullopt, platform::ReplaceOutcome::replaced, "KMnew"},
        MoveCase{"StillAllowed", "KMold", platform::ReplaceOutcome::replaced, "KMnew"},
        MoveCase{"BecameAText", "a text now", platform::ReplaceOutcome::refused, "a text now"},
        MoveCase{"BecameEmpty", "", platform::ReplaceOutcome::refused, ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The library through a headless host; names are absolute, so drive C: reaches them.
class VariableFiles : public Directory {
 protected:
  void SetUp() override {
    // The base class must make root_ first, as the names passed to the library are built from it.
    Directory::SetUp();
    // Two extras after the 26 letters make 27 the last valid index and 28 the first one outside.
    ASSERT_EQ(variables().set_extra_count(2), 0);
  }
  vars::VariableStore& variables() { return host_.interpreter().variables; }
  platform::Host& host() { return host_.host(); }
  std::string name(const std::string& file) const { return (root_ / file).string(); }
  // Both ends of the range are included, so 0 to 1 writes two words. The result is 0 or -1, with
  // the reason left in library_error.
  std::int16_t write(const std::string& file, std::int16_t first, std::int16_t last) {
    return varfile::write_variable_file(host(), variables(), name(file), first, last);
  }
  std::int16_t read(const std::string& file, std::int16_t first, std::int16_t last) {
    return varfile::read_variable_file(host(), variables(), name(file), first, last);
  }

  testing::TestHost host_;
};

TEST_F(VariableFiles, WritesTheMagicAndLittleEndianWords) {
  variables().set_numeric(0, -1);
  variables().set_numeric(1, 300);
  variables().set_numeric(27, 0x1234);
  EXPECT_EQ(write("v.val", 0, 1), 0);
  // 300 is 0x012C, so its low byte 2C comes first; -1 is FF FF in either order.
  EXPECT_EQ(contents_of(root_ / "v.val"), std::string("KM\xFF\xFF\x2C\x01", 6));
  EXPECT_EQ(write("v.val", 27, 29), 0);  // 28 and 29 lie outside the block
  // Indexes outside still take their place as zero words, so three indexes give 2 + 3 * 2 = 8
  // bytes.
  EXPECT_EQ(contents_of(root_ / "v.val"), std::string("KM\x34\x12\0\0\0\0", 8));
  // A range whose end lies before its start is no error and leaves the magic alone in the file.
  EXPECT_EQ(write("v.val", 3, 2), 0);
  EXPECT_EQ(contents_of(root_ / "v.val"), "KM");
}

TEST_F(VariableFiles, ReadsWordsInOrderUpToTheEnd) {
  put(root_ / "v.val", std::string("KM\x07\x00\xFF\xFF\x09", 7));
  variables().set_numeric(2, 44);
  // The range asks for 26 words and the file holds two whole ones; running out early still counts
  // as success.
  EXPECT_EQ(read("v.val", 0, 25), 0);
  EXPECT_EQ(variables().get_numeric(0), 7);
  EXPECT_EQ(variables().get_numeric(1), -1);
  EXPECT_EQ(variables().get_numeric(2), 44);  // the odd last byte is ignored
  EXPECT_EQ(read("v.val", 27, 28), 0);        // 28 consumes a word and stores nothing
  // Words are matched by their position in the file, not by index: the first one, 7, goes to
  // whichever variable the range starts with.
  EXPECT_EQ(variables().get_numeric(27), 7);
}

struct CodeCase {
  const char* name;
  std::optional<std::string> contents;  // nullopt: no file
  // 1 for a file with the magic, 0 for no file, -1 for a file that is something else.
  std::int16_t check;
  std::uint16_t write_code;  // 0: written
  std::uint16_t read_code;   // 0: read
};

class VariableFileCodes : public VariableFiles, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(VariableFileCodes, ChecksAndReportsAsTheFileIs) {
  const CodeCase& c = GetParam();
  if (c.contents) put(root_ / "f", *c.contents);
  EXPECT_EQ(varfile::check_variable_file(host(), name("f")), c.check);
  variables().library_error = 0;
  // The read has to come before the write, because a successful write creates the absent file and
  // the read would then no longer fail with code 2.
  EXPECT_EQ(read("f", 0, 0), c.read_code ? -1 : 0);
  EXPECT_EQ(variables().library_error, c.read_code);
  // Cleared again so that the code seen after the write cannot be left over from the read.
  variables().library_error = 0;
  EXPECT_EQ(write("f", 0, 0), c.write_code ? -1 : 0);
  EXPECT_EQ(variables().library_error, c.write_code);
  if (c.write_code && c.contents) {
    EXPECT_EQ(contents_of(root_ / "f"), *c.contents);
  }
}

// With the magic alone a read succeeds though there is no word for variable 0. An absent file can
// be written but not read.
INSTANTIATE_TEST_SUITE_P(VariableFiles, VariableFileCodes,
                         ::testing::Values(CodeCase{"Absent", std::nullopt, 0, 0, 2},
                                           CodeCase{"Empty", "", -1, 1, 1},
                                           CodeCase{"OneByte", "K", -1, 1, 1},
                                           CodeCase{"Text", "KEMU", -1, 1, 1},
                                           CodeCase{"MagicOnly", "KM", 1, 0, 0},
                                           CodeCase{"VariableFile", "KM\1\0", 1, 0, 0}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The argument record of read and write.
struct TransferCase {
  const char* text;  // nullptr: nothing after the keyword
  varfile::TransferForm form;
  const char* target;
  std::int16_t first;
  std::int16_t last;
};

class TransferArguments : public ::testing::TestWithParam<TransferCase> {};

TEST_P(TransferArguments, CompileIntoTheRecord) {
  const TransferCase& c = GetParam();
  testing::TestHost host;
  core::Interpreter& interpreter = host.interpreter();
  interpreter.program.start();
  // The record read back below belongs to the program's last node, so there has to be a node
  // before the arguments are compiled.
  interpreter.program.append_node(1, core::StatementCode::write);
  // A string cannot be built from a null pointer, so a missing text becomes nullopt and stays
  // distinct from an empty one.
  const auto text = c.text ? std::optional<std::string>(c.text) : std::nullopt;
  ASSERT_EQ(varfile::compile_transfer(interpreter, 1, text), 0);
  const auto& args = core::arguments_of<varfile::TransferArgs>(*interpreter.program.tail());
  EXPECT_EQ(args.form, c.form);
  EXPECT_EQ(args.target, c.target);
  EXPECT_EQ(args.first, c.first);
  EXPECT_EQ(args.last, c.last);
}

using Form = varfile::TransferForm;
// A variable is given by the first letter of its word, counted from a = 0, so Charlie is 2. Ends
// in the wrong order are swapped: e,c gives 2 to 4. A missing end is 25, and a third one is
// ignored. Blanks go and capitals become small. A comma inside quotes does not split, and the
// closing parenthesis is the one that matches, so z(1)+(2) stays whole. Letters are not checked:
// the brace follows z in ASCII, giving 26, which is then ordered after the default 25.
INSTANTIATE_TEST_SUITE_P(
    VariableFiles, TransferArguments,
    ::testing::Values(TransferCase{nullptr, Form::file_name, "kemu.val", 0, 25},
                      TransferCase{"", Form::file_name, "kemu.val", 0, 25},
                      TransferCase{",c", Form::file_name, "kemu.val", 2, 25},
                      TransferCase{"data.val,c,e", Form::file_name, "data.val", 2, 4},
                      TransferCase{"data.val,e,c", Form::file_name, "data.val", 2, 4},
                      TransferCase{" DATA . VAL ,\tAlpha , Charlie", Form::file_name, "data.val", 0,
                                   2},
                      TransferCase{"d.val,x", Form::file_name, "d.val", 23, 25},
                      TransferCase{"d.val,a,b,c", Form::file_name, "d.val", 0, 1},
                      TransferCase{"\"a,b\",c", Form::file_name, "\"a,b\"", 2, 25},
                      TransferCase{"@(10)", Form::numeric_array, "10", 0, 25},
                      TransferCase{"@(z(1)+(2)),a,c", Form::numeric_array, "z(1)+(2)", 0, 2},
                      TransferCase{"file$(2)", Form::file_list_entry, "2", 0, 25},
                      TransferCase{"FILE$(N)x", Form::file_list_entry, "n", 0, 25},
                      TransferCase{"v.val,{", Form::file_name, "v.val", 25, 26}));

TEST(TransferArguments, RefusesAMissingParenthesisAndALongTarget) {
  // The 80 bytes are too long both as a bare name and between parentheses, where the parentheses
  // themselves are not part of the target.
  for (const std::string& text : {std::string("@(3"), std::string("file$(1"), std::string(80, 'x'),
                                  "@(" + std::string(80, '1') + ")"}) {
    // A new host for each text keeps the console down to the one message compared below.
    testing::TestHost host;
    core::Interpreter& interpreter = host.interpreter();
    interpreter.program.start();
    interpreter.program.append_node(7, core::StatementCode::read);
    EXPECT_EQ(varfile::compile_transfer(interpreter, 7, text), -1) << text;
    // The 7 in the message is the line number handed to compile_transfer.
    EXPECT_EQ(host.console(), "\r\n 7:syntax error.\r\n") << text;
  }
}

}  // namespace
}  // namespace kemu
