// Whole-bitmap clears and copies, bank by bank.
#include "screen/bitmap.h"

#include <algorithm>

namespace kemu::screen {

namespace {

// Banks start screen_bank_stride bytes apart on the screen, more than the bank_bytes they hold, so
// one copy of bitmap_bytes would misplace the odd rows.
std::uint8_t* screen_bank(platform::ScreenMemory& screen, int bank) {
  return screen.data() + static_cast<std::size_t>(bank) * platform::screen_bank_stride;
}

const std::uint8_t* screen_bank(const platform::ScreenMemory& screen, int bank) {
  return screen.data() + static_cast<std::size_t>(bank) * platform::screen_bank_stride;
}

}  // namespace

void clear_screen(platform::ScreenMemory& screen) {
  // Fills only the bank_bytes that hold pixels in each bank; the gap after them keeps its
  // contents.
  for (int bank = 0; bank < 2; ++bank)
    std::fill_n(screen_bank(screen, bank), bank_bytes, std::uint8_t{0});
}

void clear_bitmap(BankedBitmap& bitmap) {
  bitmap.bytes.fill(0);
}

void bitmap_to_screen(const BankedBitmap& bitmap, platform::ScreenMemory& screen) {
  // Column 0 of row 1, for example, is byte 8000 in the bitmap but byte 8192 on the screen.
  for (int bank = 0; bank < 2; ++bank)
    std::copy_n(bitmap.bytes.data() + bank * bank_bytes, bank_bytes, screen_bank(screen, bank));
}

void screen_to_bitmap(const platform::ScreenMemory& screen, BankedBitmap& bitmap) {
  for (int bank = 0; bank < 2; ++bank)
    std::copy_n(screen_bank(screen, bank), bank_bytes, bitmap.bytes.data() + bank * bank_bytes);
}

}  // namespace kemu::screen
