// The put modes: how an image byte is combined with the byte already in the target bitmap
// when images and patterns are shown. They do not apply to pset, line, box or text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/program.h"

namespace kemu::core {
struct Interpreter;
}

namespace kemu::screen {

// The word of the putmode statement and its value. Image display also looks at the value
// as a whole (preset is not quite not there).
enum class PutMode : std::uint16_t {
  pset = 0x01,
  preset = 0x06,
  not_op = 0x02,
  and_op = 0x04,
  or_op = 0x08,
  xor_op = 0x10,
  nand_op = 0x20,
  nor_op = 0x40,
};

// The mode's rule applied to one byte (dst already in the target, src from the image).
// The bits are tested in a fixed order and the first one set decides, so preset (6) acts
// as not; a value with none of the bits copies.
constexpr std::uint8_t combine_byte(std::uint8_t dst, std::uint8_t src, PutMode mode) {
  const auto bits = static_cast<std::uint16_t>(mode);
  if (bits & 0x01) return src;
  if (bits & 0x02) return static_cast<std::uint8_t>(~src);
  if (bits & 0x04) return dst & src;
  if (bits & 0x08) return dst | src;
  if (bits & 0x10) return dst ^ src;
  if (bits & 0x20) return static_cast<std::uint8_t>(~(dst & src));
  if (bits & 0x40) return static_cast<std::uint8_t>(~(dst | src));
  return src;
}

// The mode a putmode word names, compared ignoring case with the whole text (a trailing
// blank or comment matches nothing).
std::optional<PutMode> put_mode_named(std::string_view word);

struct PutmodeArgs : core::ArgumentBlock {
  PutMode mode = PutMode::pset;
};

// putmode: no argument, or an empty one, selects pset; a word that names no mode is a
// syntax error.
int compile_putmode(core::Interpreter& interpreter, std::uint16_t line_number,
                    std::optional<std::string> text);
// putmode: put_mode := the stored mode.
const core::ProgramNode* run_putmode(core::Interpreter& interpreter);

}  // namespace kemu::screen
