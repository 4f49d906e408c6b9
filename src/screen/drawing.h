// pset, line and box: single pixels, straight lines and rectangle outlines drawn straight
// into the screen's bytes with the pen (set or clear), whatever the put mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/program.h"
#include "screen/bitmap.h"
#include "screen/screen_state.h"
#include "vars/compiled_expression.h"

namespace kemu::core {
struct Interpreter;
}

namespace kemu::screen {

// The coordinates are compiled once from their texts; they evaluate as the texts would.
struct PsetArgs : core::ArgumentBlock {
  vars::CompiledExpression x;
  vars::CompiledExpression y;
  Pen colour = Pen::set;
};

// The block of line and box.
struct LineArgs : core::ArgumentBlock {
  vars::CompiledExpression x1;
  vars::CompiledExpression y1;
  vars::CompiledExpression x2;
  vars::CompiledExpression y2;
  Pen colour = Pen::set;
};

// pset x,y[,on|off]: blanks removed, letters lowercased; a missing coordinate, one of 16
// characters or more, or another colour word is a syntax error.
int compile_pset(core::Interpreter& interpreter, std::uint16_t line_number,
                 std::optional<std::string> text);
// line and box x1,y1,x2,y2[,on|off], with the same rules.
int compile_line_or_box(core::Interpreter& interpreter, std::uint16_t line_number,
                        std::optional<std::string> text);
// pset: plots one pixel; a coordinate off the screen ends the run with its message.
const core::ProgramNode* run_pset(core::Interpreter& interpreter);
// line: draws the line between two points (nothing when they are the same point).
const core::ProgramNode* run_line(core::Interpreter& interpreter);
// box: draws the outline of the rectangle with these corners.
const core::ProgramNode* run_box(core::Interpreter& interpreter);

// Pixel primitives on the screen; coordinates must lie within 0..max_x(), 0..max_y().
void set_pen(ScreenState& state, Pen pen);
void plot_point(ScreenState& state, int x, int y, Pen colour);
// With the current pen.
void draw_line(ScreenState& state, int x1, int y1, int x2, int y2);
void draw_box(ScreenState& state, int x1, int y1, int x2, int y2);
void draw_hline(ScreenState& state, int xa, int y, int xb);
void draw_vline(ScreenState& state, int x, int ya, int yb);

// The points of the line from (x1, y1) to (x2, y2), in drawing order: a floating-point
// DDA along the major axis (x on a tie) whose minor coordinate is a running sum of steps,
// truncated, so the last point may fall one short of the end on the minor axis.
template <class Plot>
void for_each_line_point(int x1, int y1, int x2, int y2, Plot plot) {
  const int dx = x2 > x1 ? x2 - x1 : x1 - x2;
  const int dy = y2 > y1 ? y2 - y1 : y1 - y2;
  const double sx = x1 < x2 ? 1.0 : -1.0;
  const double sy = y1 < y2 ? 1.0 : -1.0;
  double step_x = sx;
  double step_y = sy;
  int count = 0;
  if (dx >= dy) {
    step_y = dx == 0 ? 0.0 : sy * (static_cast<double>(dy) / dx);
    count = dx + 1;
  } else {
    step_x = sx * (static_cast<double>(dx) / dy);
    count = dy + 1;
  }
  double fx = x1;
  double fy = y1;
  for (int i = 0; i < count; ++i) {
    plot(static_cast<int>(fx), static_cast<int>(fy));
    fx += step_x;
    fy += step_y;
  }
}

}  // namespace kemu::screen
