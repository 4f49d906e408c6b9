// The evaluator's arithmetic: signed 32 bits that wrap around, as the palmtop's 32-bit
// registers did, computed in unsigned arithmetic so that no overflow is undefined.
#pragma once

#include <cstdint>

namespace kemu::vars {

inline std::int32_t wrap(std::uint32_t value) {
  return static_cast<std::int32_t>(value);
}
inline std::int32_t add(std::int32_t a, std::int32_t b) {
  return wrap(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t subtract(std::int32_t a, std::int32_t b) {
  return wrap(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int32_t multiply(std::int32_t a, std::int32_t b) {
  return wrap(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline std::int32_t negate(std::int32_t a) {
  return wrap(0u - static_cast<std::uint32_t>(a));
}

}  // namespace kemu::vars
