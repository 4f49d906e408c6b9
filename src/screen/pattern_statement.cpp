// pattern: four expression texts pre-parsed once; the copy works row by row on the two
// banked bitmaps.
#include "screen/pattern_statement.h"

#include <algorithm>
#include <array>

#include "core/fault_reasons.h"
#include "core/interpreter.h"
#include "core/text_routines.h"
#include "screen/arguments.h"
#include "screen/image_display.h"
#include "vars/expression.h"

namespace kemu::screen {

namespace {

struct CornerCheck {
  const char* name;
  int limit;
};

constexpr std::array<CornerCheck, 4> corner_checks = {
    {
     {"x1", row_bytes - 1},
     {"y1", height_px - 1},
     {"x2", row_bytes - 1},
     {"y2", height_px - 1},
     }
};

// Prints "Out of range x1=%d" (after the location) for every corner outside its range;
// true when all are inside.
bool corners_in_range(core::Interpreter& interpreter, const std::array<std::int16_t, 4>& values) {
  bool in_range = true;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] >= 0 && values[i] <= corner_checks[i].limit) continue;
    interpreter.errors.report_location(interpreter.current_line());
    interpreter.console_write(std::string("Out of range ") + corner_checks[i].name + "=" +
                              std::to_string(values[i]));
    // One diagnostic for the statement, naming the first corner at fault.
    if (in_range) {
      interpreter.note_fault(std::string(corner_checks[i].name) + " " +
                             core::reason::outside(values[i], 0, corner_checks[i].limit));
    }
    in_range = false;
  }
  return in_range;
}

// Combines `width` bytes of the sheet's row `source_row` into work_buffer's row
// `target_row` from column `target_column` on, the bytes outside the bitmap dropped.
void combine_row(ScreenState& state, int source_column, int source_row, int target_column,
                 int target_row, int width) {
  if (target_row < 0 || target_row >= height_px) return;
  const int first = std::max(0, -target_column);
  const int last = std::min(width, row_bytes - target_column);
  for (int i = first; i < last; ++i) {
    std::uint8_t& target = state.work_buffer.at(target_column + i, target_row);
    target = combine_byte(target, state.pattern_buffer.at(source_column + i, source_row),
                          state.put_mode);
  }
}

}  // namespace

int compile_pattern(core::Interpreter& interpreter, std::uint16_t line_number,
                    std::optional<std::string> text) {
  if (!text) return interpreter.errors.report_syntax_error(line_number);
  core::normalize_argument_text(*text);
  const auto fields = core::split_arguments<4>(*text);
  if (!std::all_of(fields.begin(), fields.end(), is_coordinate_text)) {
    return interpreter.errors.report_syntax_error(line_number);
  }
  auto block = std::make_unique<PatternArgs>();
  for (std::size_t i = 0; i < block->corners.size(); ++i)
    block->corners[i] = vars::CompiledExpression(*fields[i]);
  interpreter.program.set_tail_arguments(std::move(block));
  return 0;
}

const core::ProgramNode* run_pattern(core::Interpreter& interpreter) {
  const auto& args = core::arguments_of<PatternArgs>(*interpreter.current_node);
  // One after the other, as the texts stand.
  std::array<std::int16_t, 4> values{};
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = vars::low_16_bits(args.corners[i].evaluate(interpreter));
  if (!corners_in_range(interpreter, values)) {
    interpreter.console_write("\r\n");
    return nullptr;
  }
  copy_pattern(interpreter, {std::min(values[0], values[2]), std::min(values[1], values[3]),
                             std::max(values[0], values[2]), std::max(values[1], values[3])});
  return interpreter.current_node->next;
}

// The rectangle is cut where it would pass the bitmap's right or bottom edge from the
// origin; an origin left of or above the bitmap drops the bytes that would land there.
int copy_pattern(core::Interpreter& interpreter, const PatternRectangle& rectangle) {
  ScreenState& state = interpreter.screen;
  const ImageOrigin origin = state.image_origin;
  const int height = std::min(rectangle.y2 - rectangle.y1 + 1, height_px - origin.row);
  const int width = std::min(rectangle.x2 - rectangle.x1 + 1, row_bytes - origin.column);
  for (int row = 0; row < height; ++row) {
    combine_row(state, rectangle.x1, rectangle.y1 + row, origin.column, origin.row + row, width);
  }
  bitmap_to_screen(state.work_buffer, state.screen);
  return image_pause(interpreter);
}

}  // namespace kemu::screen
