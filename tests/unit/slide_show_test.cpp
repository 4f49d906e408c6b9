// Screen images, vram$, gmem$ and pattern run from scripts: what reaches the screen and
// work_buffer under every put mode, at the image origin, and what the console says.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/run_sequence.h"
#include "screen/bitmap.h"
#include "screen/pcx_decoder.h"
#include "temporary_directory.h"
#include "test_host.h"

namespace kemu::screen {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A one-bit PCX file of `rows` rows of `bytes_per_line` bytes, each row all `value`.
Bytes filled_pcx(int bytes_per_line, int rows, std::uint8_t value, int x_min = 0) {
  // Header bytes not set below stay zero, the window's far corner among them. The tests still see
  // all 80 columns and 200 rows of full.pcx, so the picture's extent comes from the bytes per line
  // and the row data.
  Bytes file(pcx_header_size, 0);
  file[0] = 0x0A;
  file[1] = 5;
  file[2] = 1;
  file[3] = 1;
  // The left edge is stored low byte first and counts pixels, so an x_min of 8 moves the image one
  // screen byte to the right of the origin.
  file[4] = static_cast<std::uint8_t>(x_min);
  file[5] = static_cast<std::uint8_t>(x_min >> 8);
  file[0x41] = 1;
  file[0x42] = static_cast<std::uint8_t>(bytes_per_line);
  // Each run is a count byte with its top two bits set, then the value, and holds at most 63
  // bytes. For 80 x 200 that makes 253 full runs and a last one of 61. A single byte also gets a
  // count, since a bare value such as 0xF0 would itself be read as one.
  for (int left = bytes_per_line * rows; left > 0; left -= 63) {
    file.push_back(static_cast<std::uint8_t>(0xC0 | std::min(left, 63)));
    file.push_back(value);
  }
  return file;
}

// Every test gets its own directory, as the current one, and its own interpreter. Further runs
// within a test reuse that interpreter, so the screen carries over from one script to the next.
class SlideShow : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_directory_ = fs::current_path();
    root_ = testing::fresh_temporary_directory("kemu-slides");
    fs::current_path(root_);
    write("full.pcx", filled_pcx(80, 200, 0xF0));
    write("small.pcx", filled_pcx(1, 1, 0x3C));
  }
  void TearDown() override {
    // Step out first, so that the process is not left standing in a deleted directory.
    fs::current_path(saved_directory_);
    fs::remove_all(root_);
  }

  void write(const std::string& name, const Bytes& bytes) {
    fs::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // Writes the script as t.kem.
  void write_script(const std::string& script) {
    std::ofstream(root_ / "t.kem", std::ios::binary) << script;
  }

  // Runs the script; the console it wrote.
  std::string run(const std::string& script) {
    write_script(script);
    // The return value is dropped here; a test that needs it calls write_script and run_script
    // itself.
    core::run_script(host_->interpreter(), "t.kem");
    return host_->console();
  }

  std::uint8_t screen_at(int column, int row) {
    // A column is a byte of eight pixels, the leftmost in the highest bit. Screen memory is
    // indexed through screen_offset, while work_buffer takes column and row directly.
    return host_->interpreter().screen.screen[screen_offset(column, row)];
  }
  std::uint8_t work_at(int column, int row) {
    return host_->interpreter().screen.work_buffer.at(column, row);
  }

  // A fresh interpreter whose typed keys come from `keys` (a key script).
  void type_keys(const std::string& keys) {
    // This replaces the host and with it the interpreter and screen, so it must come before the
    // first run of a test.
    host_ = std::make_unique<kemu::testing::TestHost>(keys);
  }

  fs::path saved_directory_;
  fs::path root_;
  std::unique_ptr<kemu::testing::TestHost> host_ = std::make_unique<kemu::testing::TestHost>();
};

TEST_F(SlideShow, AnImageLandsAtTheOrigin) {
  EXPECT_EQ(run("locate 10,21\nprint small.pcx\n"), "");
  EXPECT_EQ(screen_at(10, 21), 0x3C);
  EXPECT_EQ(work_at(10, 21), 0x3C);
  EXPECT_EQ(screen_at(10, 20), 0);
  EXPECT_EQ(screen_at(11, 21), 0);
  EXPECT_EQ(screen_at(10, 22), 0);
}

struct ModeCase {
  const char* mode;
  std::uint8_t at_image;  // the screen byte under the one-byte image (0xF0 before)
  bool keeps_drawing;     // a pixel pset on the screen beforehand survives
};

// The image byte is 0x3C and the screen below it 0xF0, which gives each mode its own result: and
// 0x30, or 0xFC, xor 0xCC, nand 0xCF, nor 0x03. Both not and preset give 0xC3, and only the pixel
// drawn beforehand tells them apart.
class PutModes : public SlideShow, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(PutModes, CombineTheImageWithTheScreenOrWorkBuffer) {
  const std::string script = std::string("print full.pcx\npset 639,199\nputmode ") +
                             GetParam().mode + "\nprint small.pcx\nputmode\n";
  EXPECT_EQ(run(script), "");
  EXPECT_EQ(screen_at(0, 0), GetParam().at_image) << GetParam().mode;
  EXPECT_EQ(screen_at(1, 0), 0xF0) << GetParam().mode;
  // Pixel 639 is the lowest bit of column 79, so the drawn dot turns 0xF0 into 0xF1. Under pset
  // and not the screen is replaced from work_buffer, which never held the dot; the other modes
  // start from the screen and keep it.
  EXPECT_EQ(screen_at(79, 199), GetParam().keeps_drawing ? 0xF1 : 0xF0) << GetParam().mode;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PutModes,
    ::testing::Values(ModeCase{"pset", 0x3C, false}, ModeCase{"not", 0xC3, false},
                      ModeCase{"preset", 0xC3, true}, ModeCase{"and", 0x30, true},
                      ModeCase{"or", 0xFC, true}, ModeCase{"xor", 0xCC, true},
                      ModeCase{"nand", 0xCF, true}, ModeCase{"nor", 0x03, true}));

// The second image is shown without a put mode, which would lose the dot as in the pset case
// above. Here it survives because vram$ has first copied the screen, dot included, into
// work_buffer.
TEST_F(SlideShow, VramBringsTheScreenIntoWorkBuffer) {
  EXPECT_EQ(run("print full.pcx\npset 639,199\nprint vram$\nprint small.pcx\n"), "");
  EXPECT_EQ(screen_at(79, 199), 0xF1);
  EXPECT_EQ(screen_at(0, 0), 0x3C);
}

// 0xF0 xor 0x3C is 0xCC, and a second xor with 0x3C gives 0xF0 again.
TEST_F(SlideShow, XorTwiceRestoresTheScreen) {
  EXPECT_EQ(run("print full.pcx\nputmode xor\nlocate 3,5\nprint small.pcx\nprint small.pcx\n"
                "putmode\n"),
            "");
  EXPECT_EQ(screen_at(3, 5), 0xF0);
}

// The images land in different columns because a2 has a left edge of 8. The broken a3 matches the
// pattern too, yet leaves no message on the console.
TEST_F(SlideShow, AWildcardShowsEveryMatchInNameOrder) {
  write("pics/a1.pcx", filled_pcx(1, 1, 0x01));
  write("pics/a2.pcx", filled_pcx(1, 1, 0x02, 8));
  write("pics/a3.pcx", Bytes(128, 0));  // too short: skipped
  EXPECT_EQ(run("putmode or\nprint pics\\a?.pcx\nputmode\n"), "");
  EXPECT_EQ(screen_at(0, 0), 0x01);
  EXPECT_EQ(screen_at(1, 0), 0x02);
}

// Quotes count as part of the name, so the quoted small.pcx is not found. The empty file does
// exist and is passed over without a message or a wait. Two messages use up the two keys, the
// second at 6 s.
TEST_F(SlideShow, ANameNothingMatchesIsReportedAndAwaitsAKey) {
  write("empty.pcx", {});
  type_keys("@5000 \"a\" @6000 \"b\"");
  EXPECT_EQ(run("print none.pcx\nprint \"small.pcx\"\nprint empty.pcx\nprint small.pcx ; shown\n"),
            "\r\nt.kem 1: cannot find ---> none.pcx\r\n"
            "\r\nt.kem 2: cannot find ---> \"small.pcx\"\r\n");
  EXPECT_EQ(screen_at(0, 0), 0x3C);
  EXPECT_GE(host_->host().elapsed_us(), 6'000'000) << "each message waits for a key";
}

// Entries count from 0, so with three files the valid numbers are 0 to 2; 3 and -1 show nothing
// and report nothing. Without a number the whole list is shown, and under or 0x10, 0x11 and 0x12
// add up to 0x13.
TEST_F(SlideShow, FileListEntriesByNumber) {
  write("l0.pcx", filled_pcx(1, 1, 0x10));
  write("l1.pcx", filled_pcx(1, 1, 0x11));
  write("l2.pcx", filled_pcx(1, 1, 0x12));
  EXPECT_EQ(run("file$=l?.pcx\nprint FILE$(1)\n"), "");
  EXPECT_EQ(screen_at(0, 0), 0x11);
  EXPECT_EQ(run("file$=l?.pcx\nprint file$(3)\nprint file$(-1)\n"), "");
  EXPECT_EQ(screen_at(0, 0), 0x11) << "nothing shown beyond the list";
  EXPECT_EQ(run("file$=l?.pcx\nputmode or\nprint file$\nputmode\n"), "");
  EXPECT_EQ(screen_at(0, 0), 0x13);
}

// The 2 x 2 sheet fills columns and rows 1 to 2 of pattern_buffer. A missing sheet changes nothing
// there and, unlike print, gives no message.
TEST_F(SlideShow, GmemLoadsThePatternSheetAtTheOrigin) {
  write("sheet.pcx", filled_pcx(2, 2, 0x5A));
  EXPECT_EQ(run("locate 1,1\ngmem$=sheet.pcx\nlocate 0,0\ngmem$=missing.pcx\n"), "");
  const BankedBitmap& sheet = host_->interpreter().screen.pattern_buffer;
  EXPECT_EQ(sheet.at(1, 1), 0x5A);
  EXPECT_EQ(sheet.at(2, 2), 0x5A);
  EXPECT_EQ(sheet.at(0, 0), 0x00);
  EXPECT_EQ(sheet.at(3, 1), 0x00);
}

// The corners may come in either order and both belong to the rectangle: columns 5 to 10 are six
// wide and rows 20 to 50 are 31 high, so the copy ends at column 75 and row 180.
TEST_F(SlideShow, PatternCopiesARectangleToTheOrigin) {
  write("sheet.pcx", filled_pcx(80, 200, 0x77));
  EXPECT_EQ(run("gmem$=sheet.pcx\nlocate 70,150\npattern 10,50,5,20\n"), "");
  EXPECT_EQ(screen_at(70, 150), 0x77);
  EXPECT_EQ(screen_at(75, 180), 0x77);
  EXPECT_EQ(screen_at(76, 150), 0x00);
  EXPECT_EQ(screen_at(70, 181), 0x00);
}

// The first copy keeps only columns 75 to 79 and rows 190 to 199. The second would cover columns
// -3 to 1 and rows -4 to 1, of which the 2 x 2 bytes at the top left remain.
TEST_F(SlideShow, PatternIsClippedAtTheBitmapsEdges) {
  write("sheet.pcx", filled_pcx(80, 200, 0x77));
  EXPECT_EQ(run("gmem$=sheet.pcx\nlocate 75,190\npattern 0,0,79,199\nlocate -3,-4\n"
                "pattern 0,0,4,5\n"),
            "");
  EXPECT_EQ(screen_at(79, 199), 0x77);
  EXPECT_EQ(screen_at(74, 199), 0x00);
  EXPECT_EQ(screen_at(0, 0), 0x77);
  EXPECT_EQ(screen_at(1, 1), 0x77);
  EXPECT_EQ(screen_at(2, 0), 0x00);
  EXPECT_EQ(screen_at(0, 2), 0x00);
}

// Both bad corners are reported before the run stops, and debug prints nothing after them.
TEST_F(SlideShow, PatternCornersOutOfRangeEndTheRun) {
  EXPECT_EQ(run("pattern 80,0,0,300\ndebug a\n"),
            "\r\nt.kem 1:Out of range x1=80\r\nt.kem 1:Out of range y2=300\r\n");
}

// Three one-byte images, each setting its own bit of byte 0 under or.
class AutomaticPause : public SlideShow {
 protected:
  void SetUp() override {
    SlideShow::SetUp();
    write("p1.pcx", filled_pcx(1, 1, 0x01));
    write("p2.pcx", filled_pcx(1, 1, 0x02));
    write("p3.pcx", filled_pcx(1, 1, 0x04));
  }
  double seconds() { return host_->host().elapsed_us() / 1e6; }
};

TEST_F(AutomaticPause, WaitOnPausesAfterEveryImage) {
  EXPECT_EQ(run("wait 3000,on\nputmode or\nprint p?.pcx\nwait off\nputmode\n"), "");
  EXPECT_EQ(screen_at(0, 0), 0x07);
  // Each pause ends at the 55th tick edge after it starts: 3.0 to 3.02 s.
  EXPECT_GT(seconds(), 9.0);
  // The last image is followed by a pause as well: three make about 9.06 s, two would end near
  // 6.04 s.
  EXPECT_LT(seconds(), 9.5);
}

// The key ends only the pause it falls in: 1 s, then two full pauses of about 3.02 s, some 7.04 s
// in all.
TEST_F(AutomaticPause, AKeyCutsAPauseShort) {
  type_keys("@1000 \"a\"");
  EXPECT_EQ(run("wait 3000,on\nputmode or\nfile$=p?.pcx\nprint file$\nwait off\nputmode\n"), "");
  EXPECT_EQ(screen_at(0, 0), 0x07);
  EXPECT_GT(seconds(), 7.0);
  EXPECT_LT(seconds(), 7.5);
}

// F1 has no character and does not end the second pause, so the three end at 1, 3 and 4 s. If it
// counted, the run would be over at about 3 s.
TEST_F(AutomaticPause, WaitKeyPausesForKeysWithACharacter) {
  type_keys("@1000 \"a\" @2000 f1 @3000 \"b\" @4000 \"c\"");
  EXPECT_EQ(run("wait key\nputmode or\nprint p?.pcx\nwait off\nputmode\n"), "");
  EXPECT_EQ(screen_at(0, 0), 0x07);
  EXPECT_GT(seconds(), 4.0);
}

// The first pause is broken off, so p2 and p3 are never combined into work_buffer, but the script
// goes on to debug.
TEST_F(AutomaticPause, CtrlCInAKeyPauseEndsTheShowingOnly) {
  type_keys("@1000 ctrl-c");
  EXPECT_EQ(run("wait key\nputmode or\nprint p?.pcx\nwait off\nputmode\ndebug a\n"), "a=0\r\n");
  EXPECT_EQ(work_at(0, 0), 0x01) << "the console text covers the screen there";
}

// Unlike Ctrl-C this also stops the script: run_script gives -1 and debug prints nothing. The time
// shows that the pause ended at the key and not after its 3 s.
TEST_F(AutomaticPause, CtrlBreakEndsTheShowingAndTheRun) {
  type_keys("@1000 ctrl-break");
  write_script("wait 3000,on\nputmode or\nfile$=p?.pcx\nprint file$\ndebug a\n");
  EXPECT_EQ(core::run_script(host_->interpreter(), "t.kem"), -1);
  EXPECT_EQ(host_->console(), "");
  EXPECT_EQ(screen_at(0, 0), 0x01);
  EXPECT_LT(seconds(), 1.5);
}

struct CompileCase {
  const char* line;
};

class RefusedLines : public SlideShow, public ::testing::WithParamInterface<CompileCase> {};

TEST_P(RefusedLines, AreSyntaxErrors) {
  EXPECT_EQ(run(std::string(GetParam().line) + "\n"), "\r\nt.kem 1:syntax error.\r\n")
      << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(Lines, RefusedLines,
                         ::testing::Values(CompileCase{"print"}, CompileCase{"print file$(a+1"},
                                           CompileCase{"pattern 1,2,3"},
                                           CompileCase{"pattern 1,,3,4"},
                                           CompileCase{"pattern 1,2,3,1234567890123456"}));

// The name is refused for its length; a shorter one that matches no file would be reported as not
// found.
TEST_F(SlideShow, LongOperandsAreRefused) {
  EXPECT_EQ(run("print " + std::string(80, 'a') + "\n"), "\r\nt.kem 1:syntax error.\r\n");
}

}  // namespace
}  // namespace kemu::screen
