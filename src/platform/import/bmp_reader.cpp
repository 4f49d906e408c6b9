// BMP pictures, read here: the Windows and OS/2 headers, 1, 4 and 8 bits a pixel through
// the colour table, 16, 24 and 32 bits directly or through bit masks (an alpha mask
// counts), rows bottom up or top down. Run-length coded and embedded files are refused.
#include <bit>

#include "platform/import/picture.h"

namespace kemu::platform::import {

namespace {

// Decodes a BMP held in memory into a picture of four bytes a pixel: red, green, blue, alpha.
// read_bmp first has read_layout reduce the different headers to one Layout, which also carries
// the channel masks and the place of the colour table. It then allocates the picture and checks
// that all rows lie inside the file before it decodes a single pixel. The pixel decoder depends on
// that check, as it reads its row without testing bounds. Errors come back as text, and read_bmp
// puts "BMP: " in front.
constexpr std::size_t file_header_bytes = 14;
constexpr std::size_t os2_header_bytes = 12;
constexpr std::size_t windows_header_bytes = 40;

enum Compression : std::uint32_t {
  uncoded = 0,
  rle8 = 1,
  rle4 = 2,
  bit_fields = 3,
  alpha_bit_fields = 6
};

// Reads `size` bytes, four at most, with the lowest byte first: 28 00 in hexadecimal gives 0x0028,
// which is 40. The caller must have checked that they lie inside `bytes`.
std::uint32_t word_at(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A channel held under a mask, widened to 8 bits.
struct Channel {
  std::uint32_t mask = 0;

  std::uint8_t of(std::uint32_t pixel) const {
    // Without this return a zero mask would shift by 32, which is undefined, and divide by zero.
    if (mask == 0) return 0;
    const std::uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    const std::uint32_t largest = mask >> std::countr_zero(mask);
    // Scales so that a full channel becomes 255. With mask 0x7C00 the largest value is 31, and 16
    // becomes 16 * 255 / 31 = 131. The product is taken in 64 bits because a wide mask would
    // overflow 32.
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) * 255 / largest);
  }
};

struct Layout {
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative: rows top down
  std::uint32_t bits = 0;
  std::uint32_t compression = uncoded;
  std::size_t colour_table_at = 0;
  // Four bytes an entry after a Windows header, three after an OS/2 one.
  std::size_t colour_entry_bytes = 4;
  std::size_t colour_count = 0;
  Channel red, green, blue, alpha;
  std::uint32_t pels_across = 0, pels_down = 0;
};

// Brings back the sign that word_at drops: 0xFFFFFFFF becomes -1. The height needs it, as its sign
// gives the row order.
std::int32_t signed_word(std::uint32_t value) {
  return static_cast<std::int32_t>(value);
}

// The masks for files that bring none: five bits a channel at 16 bits a pixel, eight at 24 and 32.
// Alpha stays zero, which decode_pixel takes as opaque.
void default_masks(Layout& layout) {
  if (layout.bits == 16) {
    layout.red.mask = 0x7C00;
    layout.green.mask = 0x03E0;
    layout.blue.mask = 0x001F;
  } else {
    layout.red.mask = 0xFF0000;
    layout.green.mask = 0x00FF00;
    layout.blue.mask = 0x0000FF;
  }
}

// The masks after a 40-byte header, or inside a larger one.
bool read_masks(std::string_view bytes, std::size_t header_bytes, Layout& layout) {
  // Offset 54 serves both cases: a 40-byte header ends there and the masks follow it, while a
  // larger header holds them at that same place.
  const std::size_t masks_at = file_header_bytes + windows_header_bytes;
  const bool with_alpha = layout.compression == alpha_bit_fields || header_bytes >= 56;
  const std::size_t mask_count = with_alpha ? 4 : 3;
  if (masks_at + 4 * mask_count > bytes.size()) return false;
  layout.red.mask = word_at(bytes, masks_at, 4);
  layout.green.mask = word_at(bytes, masks_at + 4, 4);
  layout.blue.mask = word_at(bytes, masks_at + 8, 4);
  if (with_alpha) layout.alpha.mask = word_at(bytes, masks_at + 12, 4);
  // Masks that follow the header push the colour table back by 12 or 16 bytes; masks inside the
  // header are already counted in its size.
  if (header_bytes == windows_header_bytes) layout.colour_table_at += 4 * mask_count;
  return true;
}

std::string read_layout(std::string_view bytes, Layout& layout) {
  // These 26 bytes cover the size field and the whole OS/2 header; the longer Windows header is
  // covered by the second length check, once its size is known.
  if (bytes.size() < file_header_bytes + os2_header_bytes) return "the file is cut short";
  const std::size_t header_bytes = word_at(bytes, file_header_bytes, 4);
  const std::size_t at = file_header_bytes + 4;
  if (header_bytes != os2_header_bytes && header_bytes < windows_header_bytes)
    return "unknown header";
  if (file_header_bytes + header_bytes > bytes.size()) return "the file is cut short";
  layout.colour_table_at = file_header_bytes + header_bytes;
  if (header_bytes == os2_header_bytes) {
    layout.width = word_at(bytes, at, 2);
    layout.height = word_at(bytes, at + 2, 2);
    layout.bits = word_at(bytes, at + 6, 2);
    layout.colour_entry_bytes = 3;
  } else {
    layout.width = signed_word(word_at(bytes, at, 4));
    layout.height = signed_word(word_at(bytes, at + 4, 4));
    layout.bits = word_at(bytes, at + 10, 2);
    layout.compression = word_at(bytes, at + 12, 4);
    layout.pels_across = word_at(bytes, at + 20, 4);
    layout.pels_down = word_at(bytes, at + 24, 4);
    layout.colour_count = word_at(bytes, at + 28, 4);
  }
  if (layout.compression == rle8 || layout.compression == rle4)
    return "run-length coded files are not read";
  if (layout.compression != uncoded && layout.compression != bit_fields &&
      layout.compression != alpha_bit_fields)
    return "compression " + std::to_string(layout.compression) + " is not read";
  if (layout.bits != 1 && layout.bits != 4 && layout.bits != 8 && layout.bits != 16 &&
      layout.bits != 24 && layout.bits != 32)
    return std::to_string(layout.bits) + " bits a pixel are not read";
  // Zero stands for a full table, and a count too large for the pixel size is cut to it: at 4 bits
  // both 0 and 300 become 16. A smaller count is kept, and table_colour gives black beyond it.
  if (layout.bits <= 8 && (layout.colour_count == 0 || layout.colour_count > (1u << layout.bits)))
    layout.colour_count = std::size_t{1} << layout.bits;
  // The defaults must come first, since read_masks overwrites them with the file's own.
  if (layout.bits > 8) default_masks(layout);
  if (layout.compression != uncoded && !read_masks(bytes, header_bytes, layout))
    return "the file is cut short";
  return {};
}

// The colour of entry `index` of the colour table; black past its end.
void table_colour(std::string_view bytes, const Layout& layout, std::uint32_t index,
                  std::uint8_t* pixel) {
  const std::size_t at = layout.colour_table_at + index * layout.colour_entry_bytes;
  if (index >= layout.colour_count || at + 3 > bytes.size()) {
    pixel[0] = pixel[1] = pixel[2] = 0;
    return;
  }
  // The table stores blue, green, red, so the order is turned round. The alpha byte is left as it
  // was.
  pixel[0] = static_cast<std::uint8_t>(bytes[at + 2]);
  pixel[1] = static_cast<std::uint8_t>(bytes[at + 1]);
  pixel[2] = static_cast<std::uint8_t>(bytes[at]);
}

void decode_pixel(std::string_view bytes, const Layout& layout, std::size_t row_at, std::int64_t x,
                  std::uint8_t* pixel) {
  if (layout.bits <= 8) {
    const std::size_t bit = static_cast<std::size_t>(x) * layout.bits;
    const auto byte = static_cast<unsigned char>(bytes[row_at + bit / 8]);
    // The leftmost pixel sits in the highest bits. At 4 bits a pixel, x = 3 starts at bit 12: byte
    // 1, shifted by 8 - 4 - 4 = 0, which is the low half.
    const std::uint32_t index = (byte >> (8 - layout.bits - bit % 8)) & ((1u << layout.bits) - 1);
    table_colour(bytes, layout, index, pixel);
    return;
  }
  const std::uint32_t value =
      word_at(bytes, row_at + static_cast<std::size_t>(x) * (layout.bits / 8), layout.bits / 8);
  pixel[0] = layout.red.of(value);
  pixel[1] = layout.green.of(value);
  pixel[2] = layout.blue.of(value);
  pixel[3] = layout.alpha.mask ? layout.alpha.of(value) : 0xFF;
}

double bmp_pixel_aspect(const Layout& layout) {
  // The result is a pixel's height over its width: 2000 pixels a metre across and 1000 down give
  // 2.0. A missing density counts as square.
  if (layout.pels_across == 0 || layout.pels_down == 0) return 1.0;
  return static_cast<double>(layout.pels_across) / layout.pels_down;
}

}  // namespace

PictureRead read_bmp(std::string_view bytes) {
  Layout layout;
  if (const std::string error = read_layout(bytes, layout); !error.empty())
    return {std::nullopt, "BMP: " + error};
  const bool top_down = layout.height < 0;
  // The 64-bit type lets even the lowest 32-bit height be negated without overflow.
  const std::int64_t height = top_down ? -layout.height : layout.height;
  if (layout.width <= 0 || height <= 0) return {std::nullopt, "BMP: the picture has no pixels"};
  PictureRead read =
      blank_picture(static_cast<std::uint64_t>(layout.width), static_cast<std::uint64_t>(height));
  if (!read.picture) return {std::nullopt, "BMP: " + read.error};
  const std::size_t data_at = word_at(bytes, 10, 4);
  // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits take 15 bytes and are stored
  // in 16.
  const std::size_t row_bytes =
      (static_cast<std::size_t>(layout.width) * layout.bits + 31) / 32 * 4;
  // The first test keeps the subtraction from wrapping round, and dividing instead of multiplying
  // keeps a huge height from overflowing. row_bytes is at least 4 here, as the width is positive.
  if (data_at > bytes.size() ||
      (bytes.size() - data_at) / row_bytes < static_cast<std::size_t>(height))
    return {std::nullopt, "BMP: the file is cut short"};
  Picture& picture = *read.picture;
  for (std::int64_t y = 0; y < height; ++y) {
    // Bottom-up files store the last row first, so y = 0 reads stored row height - 1.
    const std::int64_t stored_row = top_down ? y : height - 1 - y;
    const std::size_t row_at = data_at + static_cast<std::size_t>(stored_row) * row_bytes;
    for (std::int64_t x = 0; x < layout.width; ++x)
      decode_pixel(bytes, layout, row_at, x,
                   picture.rgba.data() + static_cast<std::size_t>(y * layout.width + x) * 4);
  }
  picture.pixel_aspect = bmp_pixel_aspect(layout);
  return read;
}

}  // namespace kemu::platform::import
