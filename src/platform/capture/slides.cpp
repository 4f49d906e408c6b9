// Saving slides and drawing the contact sheet.
#include "platform/capture/slides.h"

#include <algorithm>
#include <cstdio>

#include "platform/capture/screenshot.h"
#include "platform/screen/bios_font.h"

namespace kemu::platform {

namespace {

// Collects the pictures a show holds, less direct repeats, as numbered screenshots and one grey
// sheet. picture_held drops a picture equal to the last slide, stores any other and, given a
// pattern, saves it at once under its number. finish lays the stored slides out through
// contact_sheet, which draws thumbnail, frame and centred time label cell by cell, and writes the
// result as a PNG. After finish no further picture is taken.
constexpr int sheet_columns = 4;
// A slide on the sheet: half as wide as the screen, in the LCD's shape.
constexpr int thumb_width_px = screen_width_px / 2;
// 200 / 2 * 6 / 5 = 120 rows; multiplying before the last division keeps the 6 to 5 from rounding
// down to 1.
constexpr int thumb_height_px =
    screen_height_px / 2 * lcd_pixel_height_parts / lcd_pixel_width_parts;
constexpr int glyph_px = 8;
constexpr int margin_px = 16;
constexpr int label_gap_px = 4;
constexpr int cell_width_px = thumb_width_px + margin_px;
constexpr int cell_height_px = thumb_height_px + label_gap_px + glyph_px + margin_px;
constexpr std::uint8_t paper = 0xFF;
constexpr std::uint8_t frame_grey = 0x80;
constexpr std::int64_t us_per_cs = 10'000;

bool lit(const ScreenMemory& screen, int x, int y) {
  return (screen[screen_offset(x / 8, y)] >> (7 - x % 8)) & 1;
}

// Each sheet pixel is the grey of the screen pixels it covers: lit ones are black.
void draw_thumb(const ScreenMemory& screen, ContactSheet& sheet, int left, int top) {
  for (int ty = 0; ty < thumb_height_px; ++ty) {
    // The bounds round down, so 200 rows spread over 120 go 1, 2, 2, 1, 2, 2 and so on, and each
    // screen row is counted in exactly one sheet row.
    const int y0 = ty * screen_height_px / thumb_height_px;
    const int y1 = (ty + 1) * screen_height_px / thumb_height_px;
    for (int tx = 0; tx < thumb_width_px; ++tx) {
      const int x0 = tx * screen_width_px / thumb_width_px;
      const int x1 = (tx + 1) * screen_width_px / thumb_width_px;
      int count = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          count += lit(screen, x, y);
      // Two columns by one or two rows, so the area is 2 or 4 and never zero; one lit pixel of 4
      // gives 255 - 63 = 192.
      const int area = (y1 - y0) * (x1 - x0);
      sheet.pixels[static_cast<std::size_t>(top + ty) * sheet.width_px + left + tx] =
          static_cast<std::uint8_t>(paper - paper * count / area);
    }
  }
}

// A line round the slide, so that a blank one shows on the paper too.
void draw_frame(ContactSheet& sheet, int left, int top) {
  auto pixel = [&sheet](int x, int y) -> std::uint8_t& {
    return sheet.pixels[static_cast<std::size_t>(y) * sheet.width_px + x];
  };
  // The line lies one pixel outside the thumbnail and so covers none of it; the margin and the
  // label gap leave room for it.
  for (int x = left - 1; x <= left + thumb_width_px; ++x)
    pixel(x, top - 1) = pixel(x, top + thumb_height_px) = frame_grey;
  for (int y = top; y < top + thumb_height_px; ++y)
    pixel(left - 1, y) = pixel(left + thumb_width_px, y) = frame_grey;
}

void draw_text(std::string_view text, ContactSheet& sheet, int left, int top) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const GlyphRows& glyph = cp437_glyph(static_cast<std::uint8_t>(text[i]));
    for (int row = 0; row < glyph_px; ++row)
      for (int column = 0; column < glyph_px; ++column)
        if ((glyph[row] >> (7 - column)) & 1)
          sheet.pixels[static_cast<std::size_t>(top + row) * sheet.width_px + left +
                       static_cast<int>(i) * glyph_px + column] = 0;
  }
}

}  // namespace

std::string numbered_name(std::string_view pattern, int number) {
  std::string name;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    std::size_t end = i + 1;
    int width = 0;
    // Digits count as a width only after a 0, so "%5d" is copied as it stands, while "%03d" with 7
    // gives "007".
    if (pattern[i] == '%' && end < pattern.size() && pattern[end] == '0') {
      for (++end; end < pattern.size() && pattern[end] >= '0' && pattern[end] <= '9'; ++end)
        width = width * 10 + (pattern[end] - '0');
    }
    // A width under 100 keeps the number within `digits`; a larger one leaves the pattern's text
    // unchanged.
    if (pattern[i] == '%' && end < pattern.size() && pattern[end] == 'd' && width < 100) {
      char digits[128];
      std::snprintf(digits, sizeof digits, "%0*d", width, number);
      name += digits;
      i = end;
    } else {
      name += pattern[i];
    }
  }
  return name;
}

std::string timeline_label(std::int64_t at_us) {
  // Half a hundredth is added to round: 61,234,567 us becomes 6123 hundredths, or "01:01.23".
  // Minutes run on past 59.
  const long long cs = (at_us + us_per_cs / 2) / us_per_cs;
  char label[32];
  std::snprintf(label, sizeof label, "%02lld:%02lld.%02lld", cs / 6000, cs / 100 % 60, cs % 100);
  return label;
}

ContactSheet contact_sheet(const std::vector<Slide>& slides) {
  const int count = static_cast<int>(slides.size());
  // At least one column and one row, so that an empty show gives a blank sheet of one cell and the
  // division below never sees zero. Six slides take 4 columns and 2 rows.
  const int columns = std::max(1, std::min(count, sheet_columns));
  const int rows = std::max(1, (count + columns - 1) / columns);
  ContactSheet sheet{margin_px + columns * cell_width_px, margin_px + rows * cell_height_px, {}};
  sheet.pixels.assign(static_cast<std::size_t>(sheet.width_px) * sheet.height_px, paper);
  for (int i = 0; i < count; ++i) {
    const int left = margin_px + i % columns * cell_width_px;
    const int top = margin_px + i / columns * cell_height_px;
    draw_thumb(slides[i].picture, sheet, left, top);
    draw_frame(sheet, left, top);
    const std::string label = timeline_label(slides[i].at_us);
    const int label_width = static_cast<int>(label.size()) * glyph_px;
    draw_text(label, sheet, left + (thumb_width_px - label_width) / 2,
              top + thumb_height_px + label_gap_px);
  }
  return sheet;
}

SlideCollector::SlideCollector(std::optional<std::string> pattern,
                               std::optional<std::filesystem::path> sheet,
                               std::filesystem::path start_directory, OutputFailures& failures)
    : pattern_(std::move(pattern)),
      sheet_(std::move(sheet)),
      start_directory_(std::move(start_directory)),
      failures_(failures) {}

void SlideCollector::picture_held(const ScreenMemory& screen, std::int64_t at_us) {
  if (finished_ || (!slides_.empty() && slides_.back().picture == screen)) return;
  // Without a sheet only the last slide is kept, to compare the next one with.
  if (!sheet_) slides_.clear();
  slides_.push_back({screen, at_us});
  // Counted apart from `slides_`, which stays at one entry when there is no sheet; the numbers
  // start at 1.
  ++slide_count_;
  if (pattern_) save(slides_.back(), slide_count_);
}

void SlideCollector::finish() {
  if (finished_) return;
  finished_ = true;
  if (!sheet_) return;
  const ContactSheet sheet = contact_sheet(slides_);
  const std::string bytes = encode_grey_png(sheet.width_px, sheet.height_px, sheet.pixels);
  if (bytes.empty())
    failures_.report(sheet_->string(), "the PNG could not be encoded");
  else
    write_output_file((start_directory_ / *sheet_).string(), sheet_->string(), bytes, failures_);
}

// A directory the pattern names is made when it is missing.
void SlideCollector::save(const Slide& slide, int number) {
  const std::string name = numbered_name(*pattern_, number);
  // An absolute name replaces the start directory.
  const std::filesystem::path path = start_directory_ / name;
  std::error_code error;
  // The error is not looked at here: without the directory the file cannot be opened, and
  // save_screenshot reports that.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
  save_screenshot(path.string(), name, slide.picture, failures_);
}

}  // namespace kemu::platform
