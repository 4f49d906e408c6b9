// pset, line and box. The hot loops write the screen's bytes themselves: one OR or AND of
// one byte per pixel, the operation chosen once per statement by the pen.
#include "screen/drawing.h"

#include "core/fault_reasons.h"
#include "core/interpreter.h"
#include "core/text_routines.h"
#include "screen/arguments.h"
#include "vars/compiled_expression.h"
#include "vars/expression.h"

namespace kemu::screen {

namespace {

// ORs one bit in, leaving the other seven pixels of the byte alone. For x = 10 the byte column is
// 10 >> 3 = 1 and the mask is 0x80 >> 2 = 0x20.
struct SetPixel {
  std::uint8_t* screen;
  void operator()(int x, int y) const { screen[screen_offset(x >> 3, y)] |= pixel_mask(x); }
};

struct ClearPixel {
  std::uint8_t* screen;
  void operator()(int x, int y) const {
    // The complement is computed as an int, so the cast brings it back to the eight bits of the
    // byte. For x = 10 the mask 0x20 becomes 0xDF, which clears that pixel only.
    screen[screen_offset(x >> 3, y)] &= static_cast<std::uint8_t>(~pixel_mask(x));
  }
};

// Runs `draw` with the plot operation of the current pen.
template <class Draw>
void with_pen(ScreenState& state, Draw draw) {
  // The two plot types differ, so `draw` must be a generic callable; it is instantiated once for
  // each, which keeps the pen test out of the pixel loops.
  if (state.pen == Pen::set)
    draw(SetPixel{state.screen.data()});
  else
    draw(ClearPixel{state.screen.data()});
}

template <class Plot>
void hline(Plot plot, int xa, int y, int xb) {
  // Both ends are plotted, and nothing is when xa > xb, so callers must pass the ends in ascending
  // order.
  for (int x = xa; x <= xb; ++x)
    plot(x, y);
}

template <class Plot>
void vline(Plot plot, int x, int ya, int yb) {
  for (int y = ya; y <= yb; ++y)
    plot(x, y);
}

template <class Plot>
void box(Plot plot, int x1, int y1, int x2, int y2) {
  // hline and vline only run upwards, so the corners are sorted here and may come in either order.
  const int left = x2 >= x1 ? x1 : x2;
  const int right = x2 >= x1 ? x2 : x1;
  const int top = y2 >= y1 ? y1 : y2;
  const int bottom = y2 >= y1 ? y2 : y1;
  // The corner pixels are plotted twice, which is harmless because repeating the same OR or AND
  // changes nothing.
  hline(plot, left, y1, right);
  hline(plot, left, y2, right);
  vline(plot, x1, top, bottom);
  vline(plot, x2, top, bottom);
}

// The colour word: absent or "on" sets, "off" clears; anything else is no colour.
std::optional<Pen> colour_word(const std::optional<std::string>& field) {
  // An absent field sets, but a field that is present and empty matches neither word and gives no
  // colour.
  if (!field || *field == "on") return Pen::set;
  if (*field == "off") return Pen::clear;
  return std::nullopt;
}

// Must run before the text is split and checked: colour_word compares with lowercase words only,
// and blanks then don't count towards the length limit of a coordinate.
std::string normalized_coordinates(std::string text) {
  core::remove_blanks(text);
  core::lowercase_text(text);
  return text;
}

bool on_screen(int x, int y) {
  return x >= 0 && x <= max_x() && y >= 0 && y <= max_y();
}

// The result is reduced to a signed 16-bit number before any range check, so a value of 65541
// would count as 5 and pass as on screen.
std::int16_t value_of(core::Interpreter& interpreter, const vars::CompiledExpression& expression) {
  return vars::low_16_bits(expression.evaluate(interpreter));
}

// The first coordinate of the point that lies off the screen, with its range.
std::string off_screen_reason(int x, int y) {
  // Expects at least one coordinate to be off the screen: when x is in range, y is taken to be the
  // faulty one without a test.
  if (x < 0 || x > max_x()) return core::reason::outside(x, 0, max_x());
  return core::reason::outside(y, 0, max_y());
}

// Always gives null, so that a run function can return the call directly in place of the next
// node.
const core::ProgramNode* report_invalid_value(core::Interpreter& interpreter, int x, int y) {
  interpreter.errors.report_location(interpreter.current_line());
  interpreter.errors.report_code(core::ErrorCode::invalid_value);
  interpreter.note_fault(off_screen_reason(x, y));
  return nullptr;
}

struct Corners {
  int x1, y1, x2, y2;
};

// Evaluates the four corners of a line or box in order; none, after the report, when any is
// off the screen.
std::optional<Corners> corners_of(core::Interpreter& interpreter, const LineArgs& args) {
  // The braces guarantee evaluation from left to right, which plain function arguments would not;
  // all four expressions are evaluated before the first check.
  const Corners corners{value_of(interpreter, args.x1), value_of(interpreter, args.y1),
                        value_of(interpreter, args.x2), value_of(interpreter, args.y2)};
  // Only the first point off the screen is reported, even when both are.
  for (const auto& [x, y] : {
           std::pair{corners.x1, corners.y1},
           std::pair{corners.x2, corners.y2}
  }) {
    if (!on_screen(x, y)) {
      report_invalid_value(interpreter, x, y);
      return std::nullopt;
    }
  }
  return corners;
}

}  // namespace

int compile_pset(core::Interpreter& interpreter, std::uint16_t line_number,
                 std::optional<std::string> text) {
  if (!text) return interpreter.errors.report_syntax_error(line_number);
  const auto fields = core::split_arguments<3>(normalized_coordinates(std::move(*text)));
  const std::optional<Pen> colour = colour_word(fields[2]);
  // This check has to come before the fields are dereferenced below. A failure returns before a
  // block exists, so nothing is attached to the program.
  if (!is_coordinate_text(fields[0]) || !is_coordinate_text(fields[1]) || !colour)
    return interpreter.errors.report_syntax_error(line_number);
  auto block = std::make_unique<PsetArgs>();
  block->x = vars::CompiledExpression(*fields[0]);
  block->y = vars::CompiledExpression(*fields[1]);
  block->colour = *colour;
  // Ownership of the block moves to the program; run_pset later reads it back from the current
  // node as PsetArgs, so the two types must match.
  interpreter.program.set_tail_arguments(std::move(block));
  return 0;
}

int compile_line_or_box(core::Interpreter& interpreter, std::uint16_t line_number,
                        std::optional<std::string> text) {
  if (!text) return interpreter.errors.report_syntax_error(line_number);
  const auto fields = core::split_arguments<5>(normalized_coordinates(std::move(*text)));
  const std::optional<Pen> colour = colour_word(fields[4]);
  // All four coordinates must pass before any is dereferenced or compiled.
  for (int i = 0; i < 4; ++i) {
    if (!is_coordinate_text(fields[i])) return interpreter.errors.report_syntax_error(line_number);
  }
  if (!colour) return interpreter.errors.report_syntax_error(line_number);
  auto block = std::make_unique<LineArgs>();
  block->x1 = vars::CompiledExpression(*fields[0]);
  block->y1 = vars::CompiledExpression(*fields[1]);
  block->x2 = vars::CompiledExpression(*fields[2]);
  block->y2 = vars::CompiledExpression(*fields[3]);
  block->colour = *colour;
  interpreter.program.set_tail_arguments(std::move(block));
  return 0;
}

const core::ProgramNode* run_pset(core::Interpreter& interpreter) {
  const auto& args = core::arguments_of<PsetArgs>(*interpreter.current_node);
  const int x = value_of(interpreter, args.x);
  const int y = value_of(interpreter, args.y);
  // Both coordinates are already evaluated here, so an x off the screen does not skip the
  // evaluation of y.
  if (!on_screen(x, y)) return report_invalid_value(interpreter, x, y);
  plot_point(interpreter.screen, x, y, args.colour);
  return interpreter.current_node->next;
}

const core::ProgramNode* run_line(core::Interpreter& interpreter) {
  const auto& args = core::arguments_of<LineArgs>(*interpreter.current_node);
  const std::optional<Corners> at = corners_of(interpreter, args);
  if (!at) return nullptr;
  // When both points coincide, neither a pixel nor the pen changes, although the statement still
  // succeeds and the run goes on.
  if (at->x1 != at->x2 || at->y1 != at->y2) {
    set_pen(interpreter.screen, args.colour);
    draw_line(interpreter.screen, at->x1, at->y1, at->x2, at->y2);
  }
  return interpreter.current_node->next;
}

const core::ProgramNode* run_box(core::Interpreter& interpreter) {
  const auto& args = core::arguments_of<LineArgs>(*interpreter.current_node);
  const std::optional<Corners> at = corners_of(interpreter, args);
  if (!at) return nullptr;
  // A box with only one equal pair, such as x1 = x2, is still drawn and collapses to a straight
  // line.
  if (at->x1 != at->x2 || at->y1 != at->y2) {
    set_pen(interpreter.screen, args.colour);
    draw_box(interpreter.screen, at->x1, at->y1, at->x2, at->y2);
  }
  return interpreter.current_node->next;
}

// The pen stays in the state until the next call, so draw_line, draw_box, draw_hline and
// draw_vline use whatever was set last.
void set_pen(ScreenState& state, Pen pen) {
  state.pen = pen;
}

void plot_point(ScreenState& state, int x, int y, Pen colour) {
  // The colour also remains the current pen after the point is plotted.
  set_pen(state, colour);
  with_pen(state, [&](auto plot) { plot(x, y); });
}

void draw_line(ScreenState& state, int x1, int y1, int x2, int y2) {
  // From (0, 0) to (4, 2) the x axis leads with 5 points and y grows by 0.5 each time, so the
  // truncated rows are 0, 0, 1, 1, 2.
  with_pen(state, [&](auto plot) { for_each_line_point(x1, y1, x2, y2, plot); });
}

void draw_box(ScreenState& state, int x1, int y1, int x2, int y2) {
  with_pen(state, [&](auto plot) { box(plot, x1, y1, x2, y2); });
}

// Needs xa <= xb, unlike draw_box, which sorts its corners; otherwise nothing is drawn.
void draw_hline(ScreenState& state, int xa, int y, int xb) {
  with_pen(state, [&](auto plot) { hline(plot, xa, y, xb); });
}

// Needs ya <= yb in the same way.
void draw_vline(ScreenState& state, int x, int ya, int yb) {
  with_pen(state, [&](auto plot) { vline(plot, x, ya, yb); });
}

}  // namespace kemu::screen
