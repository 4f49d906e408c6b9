// Slides: their numbered names, the timeline labels, and the contact sheet's grid.
#include "platform/capture/slides.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "temporary_directory.h"

namespace kemu::platform {
namespace {

struct NameCase {
  const char* pattern;
  int number;
  const char* name;
};

// Only %d, with or without a zero-padded width, is replaced, and each time it occurs. The width is
// a minimum, so 1234 keeps all its digits under %03d. Any other percent sign stays as it is, which
// printf itself would not promise.
class NumberedName : public ::testing::TestWithParam<NameCase> {};

TEST_P(NumberedName, PutsTheNumberInItsPlace) {
  EXPECT_EQ(GetParam().name, numbered_name(GetParam().pattern, GetParam().number));
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberedName,
                         ::testing::Values(NameCase{"s%d.png", 7, "s7.png"},
                                           NameCase{"slides/%03d.png", 7, "slides/007.png"},
                                           NameCase{"%03d.pbm", 1234, "1234.pbm"},
                                           NameCase{"%02d-%d.pcx", 5, "05-5.pcx"},
                                           NameCase{"plain.png", 3, "plain.png"},
                                           NameCase{"100%.png", 2, "100%.png"},
                                           NameCase{"%x%d.png", 2, "%x2.png"}));

struct LabelCase {
  std::int64_t at_us;
  const char* label;
};

class TimelineLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(TimelineLabel, IsMinutesSecondsAndHundredths) {
  EXPECT_EQ(GetParam().label, timeline_label(GetParam().at_us));
}

INSTANTIATE_TEST_SUITE_P(Cases, TimelineLabel,
                         ::testing::Values(LabelCase{0, "00:00.00"}, LabelCase{164'877, "00:00.16"},
                                           LabelCase{165'000, "00:00.17"},
                                           LabelCase{61'994'999, "01:01.99"},
                                           LabelCase{59'995'000, "01:00.00"},
                                           LabelCase{6'000'000'000, "100:00.00"}));

// Pixels are one byte each, row after row, 0x00 for ink and 0xFF for paper. Nothing checks the
// range, so x and y must lie on the sheet.
std::uint8_t sheet_pixel(const ContactSheet& sheet, int x, int y) {
  return sheet.pixels[static_cast<std::size_t>(y) * sheet.width_px + x];
}

// Four slides a row, each half the screen's width and in the LCD's shape (320 x 120), with
// 16 pixels of paper around and its label of 8-pixel glyphs 4 pixels below it.
TEST(ContactSheet, SetsTheSlidesInRowsOfFourWithTheirTimesBelow) {
  ScreenMemory lit{};
  lit.fill(0xFF);
  // Five slides are one more than a row holds, which forces the second row. Those not set below
  // keep a blank screen and time 0.
  std::vector<Slide> slides(5);
  slides[1] = {lit, 2'000'000};
  const ContactSheet sheet = contact_sheet(slides);
  EXPECT_EQ(16 + 4 * (320 + 16), sheet.width_px);
  EXPECT_EQ(16 + 2 * (120 + 4 + 8 + 16), sheet.height_px);
  const int second_left = 16 + 336;
  EXPECT_EQ(0xFF, sheet_pixel(sheet, 16 + 100, 16 + 60));           // a blank slide
  // Lit screen pixels come out as dark ink on the sheet.
  EXPECT_EQ(0x00, sheet_pixel(sheet, second_left + 100, 16 + 60));  // the lit one
  EXPECT_EQ(0xFF, sheet_pixel(sheet, 8, 8));                        // paper
  int ink = 0;
  // The label's eight rows start 4 pixels below the 120 of the slide. The whole width of the slide
  // is searched, so the test does not depend on where in it the text begins.
  for (int y = 16 + 124; y < 16 + 132; ++y)
    for (int x = second_left; x < second_left + 320; ++x)
      ink += sheet_pixel(sheet, x, y) == 0;
  EXPECT_GT(ink, 20);                                                      // "00:02.00"
  EXPECT_EQ(0xFF, sheet_pixel(sheet, 16 + 336 * 1 + 100, 16 + 148 + 60));  // the fifth
}

// The key typed at 2 s ends the final pause, and on the virtual clock the test need not wait for
// it.
TEST(ContactSheet, OfARunWithoutSlideFilesIsAPng) {
  const std::filesystem::path directory = testing::fresh_temporary_directory("kemu_sheet");
  std::ofstream(directory / "t.kem") << "box 1,1,99,99\nwait 500\npset 5,5\npause\n";
  const std::string command = "cd '" + directory.string() +
                              "' && '" KEMU_BINARY
                              "' --headless --clock=virtual --console=off --keys='@2000 \"a\"' "
                              "--contact-sheet=sheet.png t.kem >/dev/null 2>&1";
  ASSERT_EQ(0, std::system(command.c_str()));
  std::ifstream file(directory / "sheet.png", std::ios::binary);
  // The 24 bytes take in the PNG signature and the start of the IHDR chunk, whose width is at
  // offset 16, high byte first. Zeroed beforehand, they fail the checks if the file is missing.
  unsigned char header[24] = {};
  file.read(reinterpret_cast<char*>(header), sizeof header);
  EXPECT_EQ(0x89, header[0]);
  // Two slides: the box, then the box with the dot; the end of the run shows the second again.
  const int width = header[16] << 24 | header[17] << 16 | header[18] << 8 | header[19];
  // With fewer than four slides the sheet is only as wide as they need, here 688 pixels. A third
  // slide for the end of the run would make it 1024.
  EXPECT_EQ(16 + 2 * 336, width);
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace kemu::platform
