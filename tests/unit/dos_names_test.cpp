// Tests of the DOS file layer: wildcard matching, the name mapper with its drives and
// directories, directory search, and DOS text-mode reading.
#include "platform/files/dos_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/dos_text.h"
#include "platform/files/dos_wildcard.h"
#include "temporary_directory.h"

namespace kemu::platform {
namespace {

namespace fs = std::filesystem;

// ---- Wildcard matching ----

struct WildcardCase {
  const char* pattern;
  const char* name;
  bool matches;
};

class DosWildcard : public ::testing::TestWithParam<WildcardCase> {};

// The pattern and the name go into the failure message because the cases have no names of their
// own.
TEST_P(DosWildcard, MatchesAsDosDoes) {
  EXPECT_EQ(dos_wildcard_match(GetParam().pattern, GetParam().name), GetParam().matches)
      << "pattern '" << GetParam().pattern << "' name '" << GetParam().name << "'";
}

// "A.*" fails on "A.B.C" because the last dot splits the name into "A.B" and "C", and "A" is not
// "A.B". For "*A?" on "BAXA" the star first takes "B", which leaves an "A" over after the "?"; it
// then goes back and takes "BAX", and the "?" stands for nothing. In the last case the trail bytes
// 0x61 and 0x41 would be equal if they were folded as the letters a and A.
INSTANTIATE_TEST_SUITE_P(
    DosPatterns, DosWildcard,
    ::testing::Values(
        // `*` alone has an empty extension part; `*.*` matches every name.
        WildcardCase{"*", "README", true}, WildcardCase{"*", "README.TXT", false},
        WildcardCase{"*.*", "README.TXT", true}, WildcardCase{"*.*", "README", true},
        WildcardCase{"*.", "README", true}, WildcardCase{"*.", "README.TXT", false},
        // Name and extension split at the last dot.
        WildcardCase{"*.*", "A.B.C", true}, WildcardCase{"*.C", "A.B.C", true},
        WildcardCase{"A.*", "A.B.C", false}, WildcardCase{"*", "A.B.C", false},
        // Letters without regard to case.
        WildcardCase{"*.txt", "A.TXT", true}, WildcardCase{"KEMU.VAL", "kemu.val", true},
        WildcardCase{"KEMU.VAL", "KEMU.VAX", false}, WildcardCase{"KEMU.VAL", "KEMU.VALX", false},
        // `?` is one character, or none when only `?`s follow to the end of the part.
        WildcardCase{"A?C", "ABC", true}, WildcardCase{"A?C", "AC", false},
        WildcardCase{"AB??", "AB", true}, WildcardCase{"AB??", "ABC", true},
        WildcardCase{"AB??", "ABCD", true}, WildcardCase{"AB??", "ABCDE", false},
        WildcardCase{"*.T?", "A.T", true}, WildcardCase{"*.T?", "A.TX", true},
        WildcardCase{"*.T?", "A.TXT", false}, WildcardCase{"????????.???", "AUTOEXEC.BAT", true},
        WildcardCase{"?*", "A", true}, WildcardCase{"?*.*", ".X", false},
        // `*` in the middle of a part, with going back when the first try fails.
        WildcardCase{"A*B", "AXXB", true}, WildcardCase{"A*B", "AXBC", false},
        WildcardCase{"*AB", "AAB", true}, WildcardCase{"*A?", "BAXA", true},
        WildcardCase{"*A?", "BAXAYZ", false}, WildcardCase{"*A*", "XYZ", false},
        // A double-byte character is one character; its trail byte is no letter.
        WildcardCase{"?.TXT", "\x83\x5c.TXT", true},
        WildcardCase{"??.TXT", "\x95\xb6\x8f\x91.TXT", true},
        WildcardCase{"?.TXT", "\x95\xb6\x8f\x91.TXT", false},
        WildcardCase{"*\x83\x5c", "AB\x83\x5c", true},
        WildcardCase{"\x83\x61", "\x83\x41", false}));  // ヂ is not ア

// ---- Text-mode reading ----

// An unnamed temporary file holding `bytes`, positioned at its start.
FilePointer file_holding(const std::string& bytes) {
  // The system removes such a file by itself once it is closed, so the tests have nothing to clean
  // up.
  FilePointer file(std::tmpfile());
  // A failure is handed on as a null pointer, which the callers catch with an ASSERT before they
  // build a reader.
  if (!file) return file;
  std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  // C asks for a positioning call between writing to a stream and reading from it; this one also
  // puts the reader at the first byte.
  std::rewind(file.get());
  return file;
}

// The bytes are what lies in the file, before any translation, while the lines are what the reader
// gives after carriage returns and the end mark are dealt with.
struct LineCase {
  const char* name;
  std::string bytes;
  std::size_t max_chars;
  std::vector<std::string> lines;  // every line read_line gives before it returns false
};

class DosTextLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(DosTextLines, ReadsLinesAsFgetsWouldFromTranslatedText) {
  const FilePointer file = file_holding(GetParam().bytes);
  ASSERT_NE(file, nullptr);
  DosTextReader reader(file.get());
  std::vector<std::string> lines;
  // The old content shows that read_line clears the string even when its first call already finds
  // the end, as with an empty file.
  std::string line = "stale";
  while (reader.read_line(line, GetParam().max_chars))
    lines.push_back(line);
  // Lines keep their newline, so a line cut by the limit or by the end of the file can be told
  // from a complete one.
  EXPECT_EQ(lines, GetParam().lines);
  EXPECT_EQ(line, "");
  EXPECT_FALSE(reader.read_line(line, GetParam().max_chars));  // the end stays the end
}

// With a limit of 255, a line of 300 characters comes as 255 without a newline and then 45 with
// one. If the text fills the limit exactly, its newline comes alone as the next line. Dropped
// carriage returns do not count: with a limit of 3, "ab\r\r\rc\r\nd" gives "abc", then "\n", then
// "d".
INSTANTIATE_TEST_SUITE_P(
    DosTexts, DosTextLines,
    ::testing::Values(
        LineCase{
            "CrLfLines", "one\r\ntwo\r\n", 255, {"one\n", "two\n"}
},
        LineCase{"CrAnywhereDropped", "\ra\rb\r\r\nc\r", 255, {"ab\n", "c"}},
        LineCase{"NoFinalNewline", "one\ntwo", 255, {"one\n", "two"}},
        LineCase{"EmptyLines", "\n\r\n", 255, {"\n", "\n"}},
        LineCase{"CtrlZEndsTheFile", "one\ntw\x1ao\nthree\n", 255, {"one\n", "tw"}},
        LineCase{"CtrlZFirst",
                 "\x1a"
                 "one\n",
                 255,
                 {}},
        LineCase{"EmptyFile", "", 255, {}},
        LineCase{"LongLineSplit",
                 std::string(300, 'x') + "\r\n",
                 255,
                 {std::string(255, 'x'), std::string(45, 'x') + "\n"}},
        LineCase{"NewlineJustPastTheLimit",
                 std::string(255, 'x') + "\n",
                 255,
                 {std::string(255, 'x'), "\n"}},
        LineCase{"CrNotCountedAgainstTheLimit", "ab\r\r\rc\r\nd", 3, {"abc", "\n", "d"}}),
    [](const ::testing::TestParamInfo<LineCase>& case_info) { return case_info.param.name; });

// The limit counts bytes after translation, so the text may come from more bytes of the file than
// max_bytes.
struct AllCase {
  const char* name;
  std::string bytes;
  std::size_t max_bytes;
  std::string text;
};

class DosTextAll : public ::testing::TestWithParam<AllCase> {};

TEST_P(DosTextAll, ReadsTheRestUpToTheLimit) {
  const FilePointer file = file_holding(GetParam().bytes);
  ASSERT_NE(file, nullptr);
  DosTextReader reader(file.get());
  EXPECT_EQ(reader.read_all(GetParam().max_bytes), GetParam().text);
}

// In the limit case three carriage returns are skipped between a and b, and the two bytes allowed
// are still "ab". The literal with \x1a is split because the c behind it is a hexadecimal digit
// and would otherwise become part of the escape.
INSTANTIATE_TEST_SUITE_P(
    DosTexts, DosTextAll,
    ::testing::Values(AllCase{"Translated", "a\r\nb\r\n", 100, "a\nb\n"},
                      AllCase{"StopsAtCtrlZ",
                              "a\r\nb\x1a"
                              "c\n",
                              100, "a\nb"},
                      AllCase{"LimitCountsTranslatedBytes", "a\r\r\rbcd", 2, "ab"},
                      AllCase{"Empty", "", 100, ""}),
    [](const ::testing::TestParamInfo<AllCase>& case_info) { return case_info.param.name; });

// Line reading and block reading are mixed on one reader, so neither may keep read-ahead that the
// other does not see.
TEST(DosTextReader, LinesAndRestShareOnePosition) {
  const FilePointer file = file_holding(
      "first\r\nsecond\r\nthird\x1a"
      "after\n");
  ASSERT_NE(file, nullptr);
  DosTextReader reader(file.get());
  std::string line;
  ASSERT_TRUE(reader.read_line(line, 255));
  EXPECT_EQ(line, "first\n");
  // This stops in the middle of a line; the next call must go on with "ond" and lose nothing.
  EXPECT_EQ(reader.read_all(3), "sec");
  // The limit of 100 is not reached: the end mark behind "third" stops the read, and "after" is
  // never given out. The last two calls check that both ways of reading stay at that end.
  EXPECT_EQ(reader.read_all(100), "ond\nthird");
  EXPECT_EQ(reader.read_all(100), "");
  EXPECT_FALSE(reader.read_line(line, 255));
}

TEST(DosTextReader, ZeroLengthLineReadsNothing) {
  const FilePointer file = file_holding("ab\n");
  ASSERT_NE(file, nullptr);
  DosTextReader reader(file.get());
  std::string line = "stale";
  // True here means that the end is not reached, not that something was read. A loop that runs
  // until false would not finish with a limit of 0.
  EXPECT_TRUE(reader.read_line(line, 0));
  EXPECT_EQ(line, "");
  EXPECT_TRUE(reader.read_line(line, 10));
  // The whole line is still there, so the call with limit 0 took no byte from the file.
  EXPECT_EQ(line, "ab\n");
}

// ---- The name mapper on a tree made for each test ----

// A path the mapper gives, in the absolute form the cases name: names in the working
// directory come back relative to it, so that they work at any depth.
std::optional<fs::path> absolute_form(const std::optional<fs::path>& path) {
  // No path and an absolute path are already in the form to compare, so both go back as they are.
  if (!path || path->is_absolute()) return path;
  // The path is tidied as text alone, without a look at the disk, so this also works for a name
  // that does not exist yet.
  const fs::path normal = (fs::current_path() / *path).lexically_normal();
  // A path that ends in "." keeps a trailing separator after tidying: "/t/c/." becomes "/t/c/",
  // whose file name is empty. Taking the parent gives "/t/c", which compares equal to the path
  // built from root_.
  return normal.has_filename() ? normal : normal.parent_path();
}

// A temporary tree: <root>/c is mounted as C:, <root>/d as D:, and the test starts in
// <root>/c. The working directory is put back and the tree removed afterwards.
class DosTree : public ::testing::Test {
 protected:
  // The steps depend on each other: the old working directory is noted first, then the tree is
  // made and filled, and the move into it comes last.
  void SetUp() override {
    saved_directory_ = fs::current_path();
    // current_path gives a path with symbolic links resolved. Without canonical, a temporary
    // directory reached through a link would make the comparisons with root_ fail.
    root_ = fs::canonical(testing::fresh_temporary_directory("kemu-names"));
    for (const char* directory : {"c/sub/deep", "c/Docs", "c/ソ", "c/odd", "d/dsub"}) {
      fs::create_directories(root_ / directory);
    }
    // Several contents are chosen for their length: exact.dat has 5 bytes and EXACT.DAT 9, cAse.b
    // has 6 and Case.b 5, so a size tells which of two files was found. The tree needs a file
    // system that keeps names apart by case. The names under c/odd hold characters that a DOS name
    // cannot have, and one byte that is not valid UTF-8.
    const std::pair<const char*, const char*> files[] = {
        {"c/lower.txt",         "lower"    },
        {"c/MIXED.Txt",         "mixed"    },
        {"c/exact.dat",         "small"    },
        {"c/EXACT.DAT",         "CAPITALS!"},
        {"c/cAse.b",            "second"   },
        {"c/Case.b",            "first"    },
        {"c/kemu.val",          "old value"},
        {"c/README",            "read me"  },
        {"c/文書.txt",        "document" },
        {"c/ポ",               "po"       },
        {"c/.hidden",           "hidden"   },
        {"c/sub/deep/file.txt", "deep"     },
        {"c/ソ/inner.txt",     "inner"    },
        {"c/odd/a<b",           ""         },
        {"c/odd/a|b",           ""         },
        {"c/odd/a*b",           ""         },
        {"c/odd/a?b",           ""         },
        {"c/odd/tab\tname",     ""         },
        {"c/odd/raw\xff.bin",   "raw"      },
        {"d/dfile.txt",         "on d"     },
        {"d/dsub/dinner.txt",   "in d"     },
    };
    for (const auto& [path, content] : files)
      write_file(path, content);
    // A DosFileSystem takes its first drive and directory from the working directory, so this must
    // be done before a test builds one.
    fs::current_path(root_ / "c");
  }

  void TearDown() override {
    // The process leaves the tree before it is removed, so the next test does not start in a
    // directory that is gone.
    fs::current_path(saved_directory_);
    // With an error code remove_all reports a failure instead of throwing, so a clean-up problem
    // does not fail the test.
    std::error_code error;
    fs::remove_all(root_, error);
  }

  void write_file(const fs::path& relative, const std::string& content) const {
    // The stream is a temporary that closes at the end of the statement, so the content is in the
    // file when the next line runs. The parent directory has to exist.
    std::ofstream(root_ / relative, std::ios::binary) << content;
  }

  std::string read_file(const fs::path& relative) const {
    // A file that cannot be opened reads as an empty string, so a test must compare with content
    // that is not empty to prove that the file is there.
    std::ifstream in(root_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Each call builds a new object from the present working directory. A test that changes drives
  // or directories must keep one object, or the remembered directories are lost.
  DosFileSystem two_drives() const {
    return DosFileSystem({
        {'C', root_ / "c"},
        {'D', root_ / "d"}
    });
  }

  // The expected host path: a path under the tree, or nullopt for an empty string.
  std::optional<fs::path> under_root(const std::string& relative) const {
    // The empty string stands for "maps to nothing", so the root of the tree itself cannot be
    // named as a result here.
    if (relative.empty()) return std::nullopt;
    return root_ / relative;
  }

  // Absolute and free of links, so it can be compared directly with current_path.
  fs::path root_;

 private:
  fs::path saved_directory_;
};

// Used both for finding entries and for naming new ones. The DOS names are raw Shift-JIS bytes,
// the host paths UTF-8.
struct MappingCase {
  std::string dos_name;
  std::string host_path;  // under the tree; empty when the name must map to nothing
};

class DosFindExisting : public DosTree, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(DosFindExisting, MapsTheNameOntoTheEntryItNames) {
  // The result is made absolute first, as the mapper may answer with a path relative to the
  // working directory.
  EXPECT_EQ(absolute_form(two_drives().find_existing(GetParam().dos_name)),
            under_root(GetParam().host_path))
      << "DOS name '" << GetParam().dos_name << "'";
}

// "Exact.Dat" matches neither spelling exactly, so byte order decides and the capitals of
// EXACT.DAT come first; in the same way Case.b is taken before cAse.b. In
// "\\SUB\\..\\..\\LOWER.TXT" the first ".." reaches the root and the second stays there.
// "D:DFILE.TXT" starts from the current directory of D:, which is still its root. The names with
// <, |, *, ? or a tab do exist in the tree, so an empty result shows that the name itself is
// refused.
INSTANTIATE_TEST_SUITE_P(
    DosNames, DosFindExisting,
    ::testing::Values(
        // Case-insensitive lookup; an exact match wins; else the first in byte order.
        MappingCase{"lower.txt", "c/lower.txt"}, MappingCase{"LOWER.TXT", "c/lower.txt"},
        MappingCase{"mixed.txt", "c/MIXED.Txt"}, MappingCase{"EXACT.DAT", "c/EXACT.DAT"},
        MappingCase{"exact.dat", "c/exact.dat"}, MappingCase{"Exact.Dat", "c/EXACT.DAT"},
        MappingCase{"CASE.B", "c/Case.b"}, MappingCase{"docs", "c/Docs"},
        // Shift-JIS names find their UTF-8 entries; trail bytes 0x5C and 0x7C are not special.
        MappingCase{"\x83\x5c", "c/ソ"}, MappingCase{"\x83\x5c\\INNER.TXT", "c/ソ/inner.txt"},
        MappingCase{"\x83\x7c", "c/ポ"}, MappingCase{"\x95\xb6\x8f\x91.txt", "c/文書.txt"},
        MappingCase{"\x95\xb6\x8f\x91.TXT", "c/文書.txt"},
        MappingCase{"odd\\RAW\xff.BIN", "c/odd/raw\xff.bin"},
        // Drives, separators, "." and "..", which stops at the drive's root.
        MappingCase{"C:\\LOWER.TXT", "c/lower.txt"}, MappingCase{"c:/lower.txt", "c/lower.txt"},
        MappingCase{"C:", "c"}, MappingCase{"\\", "c"}, MappingCase{"SUB\\", "c/sub"},
        MappingCase{"SUB\\DEEP\\FILE.TXT", "c/sub/deep/file.txt"},
        MappingCase{"sub//deep\\\\file.txt", "c/sub/deep/file.txt"},
        MappingCase{"SUB\\.\\DEEP\\..\\DEEP\\FILE.TXT", "c/sub/deep/file.txt"},
        MappingCase{"..\\..\\LOWER.TXT", "c/lower.txt"},
        MappingCase{"\\SUB\\..\\..\\LOWER.TXT", "c/lower.txt"},
        MappingCase{"D:DFILE.TXT", "d/dfile.txt"},
        MappingCase{"d:\\DSUB\\DINNER.TXT", "d/dsub/dinner.txt"},
        MappingCase{"D:..\\dfile.txt", "d/dfile.txt"},
        // Names that name no file.
        MappingCase{"", ""}, MappingCase{"MISSING.TXT", ""}, MappingCase{"NOSUCH\\LOWER.TXT", ""},
        MappingCase{"LOWER.TXT\\X", ""}, MappingCase{"E:\\LOWER.TXT", ""},
        MappingCase{"e:lower.txt", ""}, MappingCase{"ODD\\A<B", ""}, MappingCase{"ODD\\A|B", ""},
        MappingCase{"odd\\a*b", ""}, MappingCase{"odd\\a?b", ""}, MappingCase{"odd\\tab\tname", ""},
        MappingCase{"LOWER.*", ""}, MappingCase{"S?B\\DEEP", ""},
        MappingCase{"\"LOWER.TXT\"", ""}));

class DosPathForCreate : public DosTree, public ::testing::WithParamInterface<MappingCase> {};

// The parent directory must exist, while the last name may be new. That is the difference from
// find_existing.
TEST_P(DosPathForCreate, ReusesAMatchOrNamesANewEntry) {
  EXPECT_EQ(absolute_form(two_drives().path_for_create(GetParam().dos_name)),
            under_root(GetParam().host_path))
      << "DOS name '" << GetParam().dos_name << "'";
}

// An existing entry keeps its own spelling, so KEMU.VAL gives kemu.val, but a new name is taken as
// it was typed, with Shift-JIS turned into UTF-8. "SUB\\" and "SUB\\.." end without a name for a
// new file and give nothing, and so does a path that leads through the file LOWER.TXT.
INSTANTIATE_TEST_SUITE_P(
    DosNames, DosPathForCreate,
    ::testing::Values(
        MappingCase{"KEMU.VAL", "c/kemu.val"}, MappingCase{"exact.dat", "c/exact.dat"},
        MappingCase{"NEW.TXT", "c/NEW.TXT"}, MappingCase{"\x95\xb6.TXT", "c/文.TXT"},
        MappingCase{"new\x80.txt", "c/new\x80.txt"},  // does not convert: the raw bytes
        MappingCase{"SUB\\DEEP\\NEW", "c/sub/deep/NEW"}, MappingCase{"\x83\x5c\\NEW", "c/ソ/NEW"},
        MappingCase{"D:\\DSUB\\NEW.TXT", "d/dsub/NEW.TXT"}, MappingCase{"NOSUCH\\NEW.TXT", ""},
        MappingCase{"LOWER.TXT\\NEW", ""}, MappingCase{"SUB\\", ""}, MappingCase{"SUB\\..", ""},
        MappingCase{"A<B", ""}, MappingCase{"NEW?.TXT", ""}, MappingCase{"E:\\NEW", ""},
        MappingCase{"", ""}));

struct OpenCase {
  const char* dos_name;
  FileMode mode;
  bool opens;
};

class DosOpen : public DosTree, public ::testing::WithParamInterface<OpenCase> {};

// Just the success of opening is checked here; the content is left to the overwriting test below.
TEST_P(DosOpen, OpensOnlyWhatTheModeAllows) {
  const FilePointer file = two_drives().open(GetParam().dos_name, GetParam().mode);
  EXPECT_EQ(file != nullptr, GetParam().opens) << "DOS name '" << GetParam().dos_name << "'";
}

// SUB is a directory and is refused in both modes. SUB\NEW.TXT is not in the tree, so writing has
// to create it, which works because SUB exists; under NOSUCH the same fails.
INSTANTIATE_TEST_SUITE_P(DosNames, DosOpen,
                         ::testing::Values(OpenCase{"LOWER.TXT", FileMode::read_binary, true},
                                           OpenCase{"MISSING.TXT", FileMode::read_binary, false},
                                           OpenCase{"SUB", FileMode::read_binary, false},
                                           OpenCase{"SUB", FileMode::write_binary, false},
                                           OpenCase{"SUB\\NEW.TXT", FileMode::write_binary, true},
                                           OpenCase{"NOSUCH\\NEW.TXT", FileMode::write_binary,
                                                    false},
                                           OpenCase{"NEW>.TXT", FileMode::write_binary, false}));

TEST_F(DosTree, WritingACapitalNameOverwritesTheLowerCaseFile) {
  const DosFileSystem files = two_drives();
  {
    // The inner block ends the life of the handle before the file is read back; until the stream
    // is closed, the text may still sit in its buffer.
    const FilePointer file = files.open("KEMU.VAL", FileMode::write_binary);
    ASSERT_NE(file, nullptr);
    std::fputs("new", file.get());
  }
  EXPECT_EQ(read_file("c/kemu.val"), "new");
  // A second entry in capitals would hide the old file from later exact lookups, so its absence is
  // checked as well.
  EXPECT_FALSE(fs::exists(root_ / "c/KEMU.VAL"));
  const FilePointer again = files.open("Kemu.Val", FileMode::read_binary);
  ASSERT_NE(again, nullptr);
  // The zeros end the string behind the three bytes read.
  char text[8] = {};
  // The old content had 9 bytes, so a count of 3 from a buffer of 8 shows that opening for writing
  // emptied the file.
  EXPECT_EQ(std::fread(text, 1, sizeof text, again.get()), 3u);
  EXPECT_STREQ(text, "new");
}

// One object serves all three lookups, so a listing kept from the first would make the later ones
// fail.
TEST_F(DosTree, LooksEachNameUpAfreshAtEveryCall) {
  const DosFileSystem files = two_drives();
  EXPECT_EQ(absolute_form(files.find_existing("LATE.TXT")), std::nullopt);
  write_file("c/late.txt", "");
  EXPECT_EQ(absolute_form(files.find_existing("LATE.TXT")), root_ / "c/late.txt");
  // Now two entries differ only in case, and the exact one must win although the small one was
  // there first.
  write_file("c/LATE.TXT", "");
  EXPECT_EQ(absolute_form(files.find_existing("LATE.TXT")), root_ / "c/LATE.TXT");
}

// ---- Directory search ----

struct SearchCase {
  std::string pattern;
  std::vector<std::string> names;
};

class DosFindFiles : public DosTree, public ::testing::WithParamInterface<SearchCase> {};

// The names are compared in order, so sorting, capitals and the dropping of duplicates are all
// checked at once.
TEST_P(DosFindFiles, ListsMatchingOrdinaryFilesSortedInCapitals) {
  std::vector<std::string> names;
  for (const FoundFile& file : two_drives().find_files(GetParam().pattern)) {
    names.push_back(file.name);
  }
  EXPECT_EQ(names, GetParam().names) << "pattern '" << GetParam().pattern << "'";
}

INSTANTIATE_TEST_SUITE_P(
    DosSearches, DosFindFiles,
    ::testing::Values(
        // No directories, no dot-files; exact.dat and EXACT.DAT are one DOS name.
        SearchCase{
            "*.*",
            {"CASE.B", "EXACT.DAT", "KEMU.VAL", "LOWER.TXT", "MIXED.TXT", "README", "\x83\x7c",
              "\x95\xb6\x8f\x91.TXT"}
},
        SearchCase{"*", {"README", "\x83\x7c"}},
        SearchCase{"*.txt", {"LOWER.TXT", "MIXED.TXT", "\x95\xb6\x8f\x91.TXT"}},
        SearchCase{"?????.*",
                   {"CASE.B", "EXACT.DAT", "KEMU.VAL", "LOWER.TXT", "MIXED.TXT", "\x83\x7c",
                    "\x95\xb6\x8f\x91.TXT"}},
        SearchCase{"lower.txt", {"LOWER.TXT"}}, SearchCase{"MISSING.TXT", {}},
        SearchCase{"sub\\deep\\*.*", {"FILE.TXT"}}, SearchCase{"SUB\\*.*", {}},
        SearchCase{"\x83\x5c\\*.*", {"INNER.TXT"}}, SearchCase{"C:\\ODD\\RAW*.*", {"RAW\xff.BIN"}},
        SearchCase{"D:*.*", {"DFILE.TXT"}}, SearchCase{"D:\\DSUB\\*.TXT", {"DINNER.TXT"}},
        SearchCase{"E:*.*", {}}, SearchCase{"NOSUCH\\*.*", {}}, SearchCase{"S*\\*.*", {}},
        SearchCase{"SUB\\", {}}, SearchCase{"", {}}, SearchCase{"<*.*", {}}));

TEST_F(DosTree, OneDosNameReportsTheFileItOpens) {
  const DosFileSystem files = two_drives();
  // The exact spelling, the other spelling and a wildcard must agree on one file, the one that
  // opening EXACT.DAT would reach.
  for (const char* pattern : {"EXACT.DAT", "exact.dat", "E*.*"}) {
    const std::vector<FoundFile> found = files.find_files(pattern);
    ASSERT_EQ(found.size(), 1u) << pattern;
    EXPECT_EQ(found[0].name, "EXACT.DAT");
    EXPECT_EQ(found[0].size, 9u) << "the size of EXACT.DAT, not of exact.dat";
  }
  const std::vector<FoundFile> found = files.find_files("CASE.B");
  ASSERT_EQ(found.size(), 1u);
  // Here neither cAse.b nor Case.b is spelt like the pattern, so byte order decides. The other
  // file would give 6.
  EXPECT_EQ(found[0].size, 5u) << "the size of Case.b, first in byte order";
}

TEST_F(DosTree, SizeIsCutToThirtyTwoBits) {
  // Four gigabytes and 5 bytes: the low 32 bits of that size are just 5. Resizing sets the length
  // without writing the data.
  fs::resize_file(root_ / "c/lower.txt", (std::uintmax_t{1} << 32) + 5);
  const std::vector<FoundFile> found = two_drives().find_files("LOWER.TXT");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].size, 5u);
}

// The first six numbers are local time, the last two the packed words. The date word holds the
// years since 1980 from bit 9 up, the month from bit 5 and the day below; the time word holds the
// hour from bit 11, the minute from bit 5 and half the seconds.
struct TimestampCase {
  int year, month, day, hour, minute, second;
  std::uint16_t dos_date;
  std::uint16_t dos_time;
};

class DosFileTimes : public DosTree, public ::testing::WithParamInterface<TimestampCase> {};

TEST_P(DosFileTimes, PacksTheLocalModificationTime) {
  const TimestampCase& c = GetParam();
  std::tm local{};
  // std::tm counts years from 1900 and months from 0.
  local.tm_year = c.year - 1900;
  local.tm_mon = c.month - 1;
  local.tm_mday = c.day;
  local.tm_hour = c.hour;
  local.tm_min = c.minute;
  local.tm_sec = c.second;
  // A negative value lets mktime find out whether summer time applies; a fixed 0 would shift the
  // summer dates by an hour in zones that have it.
  local.tm_isdst = -1;
  // The time is built as local time and packed as local time, so the table does not depend on the
  // zone of the machine.
  const std::time_t when = std::mktime(&local);
  // utimensat takes the access time first and the modification time second; both are set alike.
  const timespec times[2] = {
      {when, 0},
      {when, 0}
  };
  // If the file system refuses the time, the test stops here, since the checks below would then
  // read some other time.
  ASSERT_EQ(::utimensat(AT_FDCWD, (root_ / "c/lower.txt").c_str(), times, 0), 0);
  const std::vector<FoundFile> found = two_drives().find_files("LOWER.TXT");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].dos_date, c.dos_date);
  EXPECT_EQ(found[0].dos_time, c.dos_time);
}

// 2023 is stored as 43, and second 31 as 15, because the field counts in steps of two. 1975 is too
// early and gives the first moment, 1 January 1980 at midnight; 2110 is too late and gives 31
// December 2107, 23:59:58. Date and time are both moved to the limit, so the noon of those two
// cases is lost.
INSTANTIATE_TEST_SUITE_P(
    DosSearches, DosFileTimes,
    ::testing::Values(TimestampCase{2023, 5, 17, 13, 45, 31, (43 << 9) | (5 << 5) | 17,
                                    (13 << 11) | (45 << 5) | 15},
                      TimestampCase{1980, 1, 1, 0, 0, 0, (1 << 5) | 1, 0},
                      TimestampCase{2107, 12, 31, 23, 59, 59, (127 << 9) | (12 << 5) | 31,
                                    (23 << 11) | (59 << 5) | 29},
                      // Outside what DOS can hold: the nearest end.
                      TimestampCase{1975, 6, 1, 12, 0, 0, (1 << 5) | 1, 0},
                      TimestampCase{2110, 6, 1, 12, 0, 0, (127 << 9) | (12 << 5) | 31,
                                    (23 << 11) | (59 << 5) | 29}));

// ---- Drives and current directories ----

struct DriveCase {
  std::vector<std::pair<char, std::string>> mounts;  // letter -> directory under the tree
  std::string working_directory;                     // under the tree
  // Drives are counted from A: as 0, so C: is 2, D: is 3 and F: is 5.
  int drive;
  std::string text;
};

class DosInitialDrive : public DosTree, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(DosInitialDrive, IsTheDriveHoldingTheWorkingDirectory) {
  std::map<char, fs::path> mounts;
  for (const auto& [letter, directory] : GetParam().mounts)
    mounts[letter] = root_ / directory;
  // The move must come before the DosFileSystem is built, because it looks for the drive at that
  // moment.
  fs::current_path(root_ / GetParam().working_directory);
  const DosFileSystem files(mounts);
  EXPECT_EQ(files.current_drive(), GetParam().drive);
  // The text keeps the spelling of the host directories, here in small letters, and is given in
  // Shift-JIS.
  EXPECT_EQ(files.current_directory_text(), GetParam().text);
}

// With C: on the whole tree and D: on its directory d, both mounts hold d/dsub; the longer path
// wins and gives "D:\\dsub", not "C:\\d\\dsub". When no mount holds the working directory, the
// drive is C: and its text is the root. A small mount letter is taken as its capital, and a
// separator at the end of a mount changes nothing.
INSTANTIATE_TEST_SUITE_P(
    DosDrives, DosInitialDrive,
    ::testing::Values(
        DriveCase{
            {{'C', "c"}, {'D', "d"}},
            "c/sub/deep", 2, "C:\\sub\\deep"
},
        DriveCase{{{'C', "c"}, {'D', "d"}}, "d/dsub", 3, "D:\\dsub"},
        DriveCase{{{'C', "c"}, {'D', "d"}}, "c/ソ", 2, "C:\\\x83\x5c"},
        DriveCase{{{'C', ""}, {'D', "d"}}, "d/dsub", 3, "D:\\dsub"},  // the longest mount
        DriveCase{{{'C', ""}, {'D', "d"}}, "c/sub", 2, "C:\\c\\sub"},
        DriveCase{{{'C', "c"}, {'D', "d"}}, "", 2, "C:\\"},          // outside every mount
        DriveCase{{{'F', "c"}, {'D', "d"}}, "c/sub", 5, "F:\\sub"},  // C: stays the root
        DriveCase{{{'d', "d"}}, "d", 3, "D:\\"},                     // a lower-case letter
        DriveCase{{{'C', "c/"}}, "c/sub", 2, "C:\\sub"}));           // a trailing separator

TEST_F(DosTree, WithoutMountsDriveCIsTheHostRoot) {
  const DosFileSystem files({});
  EXPECT_EQ(files.current_drive(), 2);
  // The temporary directory can lie at any depth, so the DOS path is put together from its
  // components. relative_path drops the leading slash, and each component gets a backslash in
  // front: "/tmp/x" becomes "\\tmp\\x".
  std::string dos_root;
  for (const fs::path& component : root_.relative_path())
    dos_root += "\\" + component.string();
  EXPECT_EQ(files.current_directory_text(), "C:" + dos_root + "\\c");
  // The tree's c is written as a capital here, so the directory part of an absolute name is also
  // looked up without regard to case.
  EXPECT_EQ(absolute_form(files.find_existing("C:" + dos_root + "\\C\\LOWER.TXT")),
            root_ / "c/lower.txt");
  EXPECT_EQ(absolute_form(files.find_existing("lower.txt")), root_ / "c/lower.txt");
}

TEST_F(DosTree, OutsideEveryMountRelativeNamesFollowTheWorkingDirectory) {
  // The root of the tree lies above both mounts, so no drive holds the working directory.
  fs::current_path(root_);
  const DosFileSystem files = two_drives();
  // A relative name goes by the real working directory, although the current drive is C: and its
  // root is the directory c. With a leading backslash, as in the next check, the name starts at
  // the root of C: instead.
  EXPECT_EQ(absolute_form(files.find_existing("c\\lower.txt")), root_ / "c/lower.txt");
  EXPECT_EQ(absolute_form(files.find_existing("\\LOWER.TXT")), root_ / "c/lower.txt");
  EXPECT_EQ(absolute_form(files.find_existing("D:DFILE.TXT")), root_ / "d/dfile.txt");
}

TEST_F(DosTree, SelectingADriveMovesToItsRememberedDirectory) {
  // C: starts in a directory below its root, so coming back to it later shows that the directory
  // was remembered.
  fs::current_path(root_ / "c/sub");
  DosFileSystem files = two_drives();
  ASSERT_TRUE(files.select_drive(3));
  EXPECT_EQ(files.current_drive(), 3);
  // Nothing has been chosen on D: yet, so it starts at its root. Selecting a drive moves the
  // working directory of the whole process, not just a note in the object.
  EXPECT_EQ(fs::current_path(), root_ / "d");
  ASSERT_TRUE(files.change_directory("DSUB"));
  EXPECT_EQ(fs::current_path(), root_ / "d/dsub");
  ASSERT_TRUE(files.select_drive(2));
  EXPECT_EQ(fs::current_path(), root_ / "c/sub");
  EXPECT_EQ(files.current_directory_text(), "C:\\sub");
  ASSERT_TRUE(files.select_drive(3));
  // D: is entered a second time and must now open in DSUB, not at its root as before.
  EXPECT_EQ(fs::current_path(), root_ / "d/dsub");
  EXPECT_EQ(files.current_directory_text(), "D:\\dsub");
  // 4 is E: and 0 is A:, neither of them mounted; -1 and 26 lie outside the letters A to Z. A
  // refused choice must leave both the drive and the working directory as they were.
  for (const int drive : {4, 0, -1, 26}) {
    EXPECT_FALSE(files.select_drive(drive)) << drive;
    EXPECT_EQ(files.current_drive(), 3);
    EXPECT_EQ(fs::current_path(), root_ / "d/dsub");
  }
}

TEST_F(DosTree, ChangingAnotherDrivesDirectoryDoesNotSelectIt) {
  DosFileSystem files = two_drives();
  // A path with a drive letter changes what is remembered for that drive; C: stays current, and
  // the process stays in its directory.
  ASSERT_TRUE(files.change_directory("d:\\DSUB"));
  EXPECT_EQ(files.current_drive(), 2);
  EXPECT_EQ(fs::current_path(), root_ / "c");
  // Names with "D:" and no backslash already start from the new directory, before D: is ever
  // selected. This holds for finding and for creating.
  EXPECT_EQ(absolute_form(files.find_existing("D:DINNER.TXT")), root_ / "d/dsub/dinner.txt");
  EXPECT_EQ(absolute_form(files.path_for_create("D:NEW.TXT")), root_ / "d/dsub/NEW.TXT");
  ASSERT_TRUE(files.select_drive(3));
  EXPECT_EQ(fs::current_path(), root_ / "d/dsub");
}

TEST_F(DosTree, ARemovedRememberedDirectoryFallsBackToTheRoot) {
  DosFileSystem files = two_drives();
  ASSERT_TRUE(files.change_directory("D:DSUB"));
  // The directory goes away behind the object's back, after it was remembered and before it is
  // used.
  fs::remove_all(root_ / "d/dsub");
  // The selection still succeeds; a lost directory is no reason to refuse a drive whose root is
  // there.
  ASSERT_TRUE(files.select_drive(3));
  EXPECT_EQ(fs::current_path(), root_ / "d");
}

// For a path that is refused, the last two fields name the starting place, so each failing case
// also checks that nothing moved.
struct ChangeCase {
  std::string dos_path;
  bool changes;
  std::string working_directory;  // under the tree, afterwards
  std::string text;
};

class DosChangeDirectory : public DosTree, public ::testing::WithParamInterface<ChangeCase> {};

// The working directory of the process and the DOS text are checked together, as they must not
// drift apart.
TEST_P(DosChangeDirectory, MovesTheWorkingDirectoryOfTheCurrentDrive) {
  DosFileSystem files = two_drives();
  EXPECT_EQ(files.change_directory(GetParam().dos_path), GetParam().changes)
      << "DOS path '" << GetParam().dos_path << "'";
  EXPECT_EQ(fs::current_path(), root_ / GetParam().working_directory);
  EXPECT_EQ(files.current_directory_text(), GetParam().text);
}

// ".." at the root succeeds and stays there, while an empty path is refused. A file, an unknown
// drive and a name with a wildcard are refused too, even though "S?B" would match just one
// directory. The text takes the spelling of the entry, so DOCS is shown as Docs.
INSTANTIATE_TEST_SUITE_P(
    DosDrives, DosChangeDirectory,
    ::testing::Values(ChangeCase{"SUB", true, "c/sub", "C:\\sub"},
                      ChangeCase{"\\SUB\\DEEP", true, "c/sub/deep", "C:\\sub\\deep"},
                      ChangeCase{"sub\\deep\\..", true, "c/sub", "C:\\sub"},
                      ChangeCase{"C:DOCS", true, "c/Docs", "C:\\Docs"},
                      ChangeCase{"\x83\x5c", true, "c/ソ", "C:\\\x83\x5c"},
                      ChangeCase{"..", true, "c", "C:\\"}, ChangeCase{"\\", true, "c", "C:\\"},
                      ChangeCase{"MISSING", false, "c", "C:\\"},
                      ChangeCase{"LOWER.TXT", false, "c", "C:\\"},
                      ChangeCase{"E:\\", false, "c", "C:\\"}, ChangeCase{"", false, "c", "C:\\"},
                      ChangeCase{"S?B", false, "c", "C:\\"}));

}  // namespace
}  // namespace kemu::platform
