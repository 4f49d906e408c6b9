// The slides of a show: the screen saved each time a script holds a picture for a while (a
// long wait, a pause, the end of a run) and it differs from the last slide, and the contact
// sheet that shows them all in a grid, each with its start time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/output_files.h"
#include "platform/screen/screen_memory.h"

namespace kemu::platform {

// The name with "%d" or "%0Nd" (N a digit or two) replaced by `number`, zero-padded to N.
std::string numbered_name(std::string_view pattern, int number);

// "mm:ss.cc", host-clock time rounded to the hundredth.
std::string timeline_label(std::int64_t at_us);

struct Slide {
  ScreenMemory picture;
  std::int64_t at_us = 0;
};

// The sheet of `slides`: an eight-bit grey picture, row by row.
struct ContactSheet {
  int width_px = 0;
  int height_px = 0;
  std::vector<std::uint8_t> pixels;
};
ContactSheet contact_sheet(const std::vector<Slide>& slides);

class SlideCollector {
 public:
  // Relative names are taken from `start_directory`.
  SlideCollector(std::optional<std::string> pattern, std::optional<std::filesystem::path> sheet,
                 std::filesystem::path start_directory, OutputFailures& failures);

  // The script holds `screen` from `at_us` on.
  void picture_held(const ScreenMemory& screen, std::int64_t at_us);
  // Writes the contact sheet; later calls do nothing.
  void finish();

 private:
  void save(const Slide& slide, int number);

  std::optional<std::string> pattern_;
  std::optional<std::filesystem::path> sheet_;
  std::filesystem::path start_directory_;
  OutputFailures& failures_;
  std::vector<Slide> slides_;
  int slide_count_ = 0;
  bool finished_ = false;
};

}  // namespace kemu::platform
