// pattern: copies a rectangle of the pattern sheet (byte columns 0..79, rows 0..199) to the
// image origin in work_buffer under the put mode, shows work_buffer and pauses as after an
// image.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/program.h"
#include "vars/compiled_expression.h"

namespace kemu::core {
struct Interpreter;
}

namespace kemu::screen {

struct PatternArgs : core::ArgumentBlock {
  // The corners' expressions, compiled, in the order x1, y1, x2, y2.
  std::array<vars::CompiledExpression, 4> corners;
};

// A rectangle of the pattern sheet, corners ordered.
struct PatternRectangle {
  int x1;
  int y1;
  int x2;
  int y2;
};

// pattern x1,y1,x2,y2: four expressions, each present, non-empty and at most 15 characters.
int compile_pattern(core::Interpreter& interpreter, std::uint16_t line_number,
                    std::optional<std::string> text);
// pattern: range-checks the corners (each failure named after its own location; then the
// run ends), orders them and copies the rectangle.
const core::ProgramNode* run_pattern(core::Interpreter& interpreter);

// Combines the rectangle's bytes into work_buffer at the image origin, clipped to the
// bitmap; shows work_buffer and gives the result of image_pause.
int copy_pattern(core::Interpreter& interpreter, const PatternRectangle& rectangle);

}  // namespace kemu::screen
