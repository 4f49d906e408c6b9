// Screenshot encoders and the file they go to.
#include "platform/capture/screenshot.h"

#include "platform/capture/pcx_encoder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace kemu::platform {

namespace {

// Turns the screen into the bytes of a picture file and writes them out. save_screenshot picks an
// encoder by the file name's extension, and the PBM and PCX encoders gather the packed screen rows
// through screen_row without unpacking a pixel. The finished bytes are held in memory before the
// file is opened, and failures go to OutputFailures under the name the user gave.
std::string lowercase(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

bool write_file(const std::string& file_name, const std::string& bytes) {
  std::FILE* file = std::fopen(file_name.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The file is closed even after a short write, and a failing close counts too, since buffered
  // bytes may only be written out then.
  return std::fclose(file) == 0 && written;
}

}  // namespace

// The view points into `screen` and is valid only as long as that is.
std::string_view screen_row(const ScreenMemory& screen, int row) {
  return {reinterpret_cast<const char*>(screen.data() + screen_offset(0, row)),
          static_cast<std::size_t>(screen_row_bytes)};
}

std::optional<ScreenshotFormat> screenshot_format(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  // Only the last dot counts: "a.png.PCX" is a PCX.
  const std::string extension = lowercase(file_name.substr(dot));
  if (extension == ".pbm") return ScreenshotFormat::pbm;
  if (extension == ".png") return ScreenshotFormat::png;
  if (extension == ".pcx") return ScreenshotFormat::pcx;
  return std::nullopt;
}

std::string screenshot_name(std::string_view pattern, int run_number) {
  std::string name;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // At the last character the pair is one character long and cannot match, so a trailing "%" is
    // copied; "shot%d.png" with run 12 gives "shot12.png".
    if (pattern.substr(i, 2) == "%d") {
      name += std::to_string(run_number);
      ++i;
    } else {
      name += pattern[i];
    }
  }
  return name;
}

std::string encode_pbm(const ScreenMemory& screen) {
  std::string bytes =
      "P4\n" + std::to_string(screen_width_px) + " " + std::to_string(screen_height_px) + "\n";
  for (int row = 0; row < screen_height_px; ++row)
    bytes += screen_row(screen, row);
  return bytes;
}

std::string encode_pcx(const ScreenMemory& screen) {
  OneBitImage image{screen_width_px, screen_height_px, {}};
  for (int row = 0; row < screen_height_px; ++row) {
    const std::string_view bytes = screen_row(screen, row);
    image.bytes.insert(image.bytes.end(), bytes.begin(), bytes.end());
  }
  return encode_one_bit_pcx(image);
}

bool save_screenshot(const std::string& path, const std::string& file_name,
                     const ScreenMemory& screen, OutputFailures& failures) {
  std::string bytes;
  // A name with no known extension is written as PBM.
  switch (screenshot_format(file_name).value_or(ScreenshotFormat::pbm)) {
    case ScreenshotFormat::pbm:
      bytes = encode_pbm(screen);
      break;
    case ScreenshotFormat::png:
      bytes = encode_png(screen);
      // Returning before the write leaves a file already at `path` untouched.
      if (bytes.empty()) {
        failures.report(file_name, "the PNG could not be encoded");
        return false;
      }
      break;
    case ScreenshotFormat::pcx:
      bytes = encode_pcx(screen);
      break;
  }
  return write_output_file(path, file_name, bytes, failures);
}

bool write_output_file(const std::string& path, const std::string& file_name,
                       const std::string& bytes, OutputFailures& failures) {
  if (write_file(path, bytes)) return true;
  failures.report_errno(file_name);
  return false;
}

}  // namespace kemu::platform
