// Screenshots: the graphics screen as a file, chosen by the extension of its name: a
// binary PBM (1 = a lit pixel), a one-bit PNG, or a one-bit 640 x 200 PCX that KEMU and
// the palmtop can show again. Lit pixels are black in all three.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/output_files.h"
#include "platform/screen/screen_memory.h"

namespace kemu::platform {

enum class ScreenshotFormat { pbm, png, pcx };

// The format an extension (.pbm, .png, .pcx, in any letter case) names.
std::optional<ScreenshotFormat> screenshot_format(std::string_view file_name);

// The name with every "%d" replaced by the run number.
std::string screenshot_name(std::string_view pattern, int run_number);

// The bytes of one pixel row, left to right.
std::string_view screen_row(const ScreenMemory& screen, int row);

std::string encode_pbm(const ScreenMemory& screen);
// Run-length coded; uncoded when the coded data would not fit the 32000-byte buffer that
// KEMU loads images into.
std::string encode_pcx(const ScreenMemory& screen);
// Whether this build holds the PNG encoder (png_encoder.cpp, libpng).
bool png_encoder_built_in();
// Empty when libpng fails.
std::string encode_png(const ScreenMemory& screen);
// An eight-bit grey PNG of `pixels`, row by row; empty when libpng fails.
std::string encode_grey_png(int width, int height, std::span<const std::uint8_t> pixels);

// Writes the screen to the file at `path` in the format of its name; a failure is
// reported under `file_name`, the name as the user gave it. True when the file was written.
bool save_screenshot(const std::string& path, const std::string& file_name,
                     const ScreenMemory& screen, OutputFailures& failures);
// Writes `bytes` as the whole file at `path`; the same for failures.
bool write_output_file(const std::string& path, const std::string& file_name,
                       const std::string& bytes, OutputFailures& failures);

}  // namespace kemu::platform
