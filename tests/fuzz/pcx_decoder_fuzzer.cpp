// Fuzzes the PCX decoder with any file, origin and put mode: it must never write outside
// the 16000-byte bitmap, whose guard bytes on either side stay as they were.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "screen/pcx_decoder.h"
#include "screen/put_mode.h"

namespace {

using kemu::screen::bitmap_bytes;

constexpr std::uint8_t guard = 0xA5;
constexpr std::size_t settings_size = 5;  // origin column, origin row (int16 each), mode

constexpr std::array<kemu::screen::PutMode, 8> modes = {
    kemu::screen::PutMode::pset,    kemu::screen::PutMode::preset, kemu::screen::PutMode::not_op,
    kemu::screen::PutMode::and_op,  kemu::screen::PutMode::or_op,  kemu::screen::PutMode::xor_op,
    kemu::screen::PutMode::nand_op, kemu::screen::PutMode::nor_op};

std::int16_t int16_at(const std::uint8_t* data) {
  return static_cast<std::int16_t>(data[0] | (data[1] << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < settings_size) return 0;
  // Filled once: a decode changes only the middle, and a changed guard ends the run.
  static std::array<std::uint8_t, 3 * bitmap_bytes> guarded = [] {
    std::array<std::uint8_t, 3 * bitmap_bytes> bytes;
    bytes.fill(guard);
    return bytes;
  }();
  const std::span<std::uint8_t, bitmap_bytes> target(guarded.data() + bitmap_bytes, bitmap_bytes);
  const kemu::screen::ImageOrigin origin{int16_at(data), int16_at(data + 2)};
  const std::span<const std::uint8_t> file(data + settings_size, size - settings_size);
  if (data[4] & 0x80) {
    kemu::screen::decode_pcx(file, target, origin, kemu::screen::StoreBytes{});
  } else {
    const kemu::screen::PutMode mode = modes[data[4] % modes.size()];
    const auto combine = [mode](std::uint8_t dst, std::uint8_t src) {
      return kemu::screen::combine_byte(dst, src, mode);
    };
    kemu::screen::decode_pcx(file, target, origin,
                             kemu::screen::CombineBytes<decltype(combine)>{combine});
  }
  static const std::array<std::uint8_t, bitmap_bytes> guards = [] {
    std::array<std::uint8_t, bitmap_bytes> bytes;
    bytes.fill(guard);
    return bytes;
  }();
  if (std::memcmp(guarded.data(), guards.data(), bitmap_bytes) != 0 ||
      std::memcmp(guarded.data() + 2 * bitmap_bytes, guards.data(), bitmap_bytes) != 0) {
    std::abort();
  }
  return 0;
}
