// The PCX decoder on hand-made files: runs, count bytes, rows across banks, Xmin and Ymin,
// origins, clipping at every edge, odd header values and files cut short at every byte.
#include "screen/pcx_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace kemu::screen {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Bitmap = std::array<std::uint8_t, bitmap_bytes>;

// Marks a bitmap byte that was not written. Expected values in these tests avoid 0xEE, because a
// decoded 0xEE would look the same as no write at all.
constexpr std::uint8_t untouched = 0xEE;

// The cases fill this by position: encoding, Xmin, Ymin, bytes per line. The defaults give a
// run-length image at the top left whose rows are 80 bytes wide.
struct Header {
  std::uint8_t encoding = 1;
  std::int16_t x_min = 0;
  std::int16_t y_min = 0;
  std::uint16_t bytes_per_line = 80;
};

// Header bytes not set here stay 0, and the data follows directly after the header. Keeping the
// 16-bit fields signed in Header lets a case ask for a negative Xmin or Ymin.
Bytes pcx_file(const Header& header, const Bytes& data) {
  Bytes file(pcx_header_size + data.size(), 0);
  file[0] = 0x0A;
  file[1] = 5;
  file[2] = header.encoding;
  file[3] = 1;
  file[4] = static_cast<std::uint8_t>(header.x_min);
  // Words are stored low byte first. An Xmin of -8 is 0xFFF8 and so becomes 0xF8 at offset 4 and
  // 0xFF at offset 5.
  file[5] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(header.x_min) >> 8);
  file[6] = static_cast<std::uint8_t>(header.y_min);
  file[7] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(header.y_min) >> 8);
  file[0x41] = 1;
  file[0x42] = static_cast<std::uint8_t>(header.bytes_per_line);
  file[0x43] = static_cast<std::uint8_t>(header.bytes_per_line >> 8);
  std::copy(data.begin(), data.end(), file.begin() + pcx_header_size);
  return file;
}

// Even rows lie in the first bank and odd rows bank_bytes further on, so row 3, column 0 is at
// bank_bytes + row_bytes. Nothing is checked here: row and column must be inside the bitmap.
std::size_t offset_of(int row, int column) {
  return (row & 1) * bank_bytes + (row / 2) * row_bytes + column;
}

// The bitmap starts out filled with the marker and StoreBytes replaces what it meets, so the
// result shows both the decoded values and which places were reached.
Bitmap decoded(const Bytes& file, ImageOrigin origin = {}) {
  Bitmap target;
  target.fill(untouched);
  decode_pcx(file, std::span(target), origin, StoreBytes{});
  return target;
}

struct Written {
  int row;
  int column;
  std::uint8_t value;
};

struct DecodeCase {
  const char* what;
  Header header;
  Bytes data;
  // Column first, then row, with the column counted in bytes and not pixels. With Xmin 8, Ymin 1
  // and the origin {10, 20}, the image starts at column 10 + 8 / 8 = 11 and row 20 + 1 = 21.
  ImageOrigin origin;
  std::vector<Written> written;  // every byte that changes; the rest stays untouched
};

class PcxDecode : public ::testing::TestWithParam<DecodeCase> {};

// The expected bitmap is the marker everywhere except at the listed bytes, so a stray write fails
// just as a missing one does. A case that must write nothing simply has an empty list.
TEST_P(PcxDecode, WritesExactlyTheImageBytes) {
  Bitmap expected;
  expected.fill(untouched);
  for (const Written& byte : GetParam().written)
    expected[offset_of(byte.row, byte.column)] = byte.value;
  const Bitmap actual = decoded(pcx_file(GetParam().header, GetParam().data), GetParam().origin);
  for (std::size_t i = 0; i < bitmap_bytes; ++i) {
    // ASSERT stops at the first difference; a row shifted by one column would otherwise report a
    // long list of offsets.
    ASSERT_EQ(actual[i], expected[i]) << GetParam().what << ": offset " << i;
  }
}

// clang-format off (clang-format 14 crashes aligning this table)
INSTANTIATE_TEST_SUITE_P(
    HandMade, PcxDecode,
    ::testing::Values(
        DecodeCase{
            "a run", {1,             0, 0,      3},
             {0xC3,             0x55          },
             {},
             {{0, 0, 0x55},              {0, 1, 0x55},               {0, 2, 0x55}}
},
        DecodeCase{"a value with the top bits set", {1, 0, 0, 3}, {0xC1, 0xC5}, {}, {{0, 0, 0xC5}}},
        DecodeCase{"a count of 0", {1, 0, 0, 3}, {0xC0, 0x12}, {}, {{0, 0, 0x12}}},
        DecodeCase{"a count after a count of 0",
                   {1, 0, 0, 3},
                   {0xC0, 0xC2, 0x07},
                   {},
                   {{0, 0, 0x07}, {0, 1, 0x07}}},
        DecodeCase{
            "plain bytes below 0xC0", {1, 0, 0, 3}, {0x01, 0xBF}, {}, {{0, 0, 0x01}, {0, 1, 0xBF}}},
        DecodeCase{"a run across the row end",
                   {1, 0, 0, 2},
                   {0xC3, 0xAA},
                   {},
                   {{0, 0, 0xAA}, {0, 1, 0xAA}, {1, 0, 0xAA}}},
        DecodeCase{"rows alternate between the banks",
                   {1, 0, 0, 1},
                   {1, 2, 3, 4},
                   {},
                   {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 0, 4}}},
        DecodeCase{"Ymin 1 starts in bank 1", {1, 0, 1, 1}, {1, 2}, {}, {{1, 0, 1}, {2, 0, 2}}},
        DecodeCase{"Xmin 16 starts at column 2",
                   {1, 16, 0, 2},
                   {1, 2, 3},
                   {},
                   {{0, 2, 1}, {0, 3, 2}, {1, 2, 3}}},
        DecodeCase{"Xmin within a byte column", {1, 15, 0, 1}, {9}, {}, {{0, 1, 9}}},
        DecodeCase{"the origin is added",
                   {1, 8, 1, 2},
                   {1, 2, 3},
                   {10, 20},
                   {{21, 11, 1}, {21, 12, 2}, {22, 11, 3}}},
        DecodeCase{"encoding 0 stores the data bytes",
                   {0, 0, 0, 2},
                   {0xC3, 0x55, 0xC0},
                   {},
                   {{0, 0, 0xC3}, {0, 1, 0x55}, {1, 0, 0xC0}}},
        DecodeCase{"any other encoding is run-length",
                   {7, 0, 0, 2},
                   {0xC2, 0x11},
                   {},
                   {{0, 0, 0x11}, {0, 1, 0x11}}},
        DecodeCase{"columns beyond 79 are dropped",
                   {1, 78 * 8, 0, 4},
                   {0xC8, 5},
                   {},
                   {{0, 78, 5}, {0, 79, 5}, {1, 78, 5}, {1, 79, 5}}},
        DecodeCase{"columns before 0 are dropped",
                   {1, 0, 0, 4},
                   {1, 2, 3, 4, 5},
                   {-2, 0},
                   {{0, 0, 3}, {0, 1, 4}}},
        DecodeCase{"a negative Xmin", {1, -8, 0, 2}, {1, 2}, {}, {{0, 0, 2}}},
        DecodeCase{"rows before 0 are dropped", {1, 0, 0, 1}, {1, 2, 3}, {0, -2}, {{0, 0, 3}}},
        DecodeCase{"decoding ends after row 199", {1, 0, 199, 1}, {0xC5, 1}, {}, {{199, 0, 1}}},
        DecodeCase{"a start below the bitmap writes nothing", {1, 0, 200, 1}, {1}, {}, {}},
        DecodeCase{"an origin far right writes nothing", {1, 0, 0, 80}, {0xFF, 1}, {80, 0}, {}},
        DecodeCase{"zero bytes per line: one byte a row",
                   {1, 0, 0, 0},
                   {1, 2},
                   {},
                   {{0, 0, 1}, {1, 0, 2}}},
        DecodeCase{
            "a huge row", {1, 0, 0, 65535}, {0xC3, 4}, {}, {{0, 0, 4}, {0, 1, 4}, {0, 2, 4}}},
        DecodeCase{
            "a count byte at the end emits nothing", {1, 0, 0, 3}, {5, 0xC3}, {}, {{0, 0, 5}}},
        DecodeCase{
            "the largest origin", {1, -32768, -32768, 65535}, {0xFF, 1}, {32767, 32767}, {}}));
// clang-format on

TEST(PcxDecodeCombined, CombinesEveryImageByteWithTheTarget) {
  Bitmap target;
  // The background must not be 0: XOR with 0 gives the source byte back, and combining could not
  // be told from storing.
  target.fill(0x0F);
  const auto xor_bytes = [](std::uint8_t dst, std::uint8_t src) {
    return static_cast<std::uint8_t>(dst ^ src);
  };
  // The run puts 0xFF on both bytes of row 0 and the first of row 1, where 0x0F ^ 0xFF = 0xF0. The
  // plain 0x0F then cancels the background to 0x00 at row 1, column 1. Column 2 is outside the
  // two-byte row and keeps 0x0F.
  decode_pcx(pcx_file({1, 0, 0, 2}, {0xC3, 0xFF, 0x0F}), std::span(target), {},
             CombineBytes<decltype(xor_bytes)>{xor_bytes});
  EXPECT_EQ(target[offset_of(0, 0)], 0xF0);
  EXPECT_EQ(target[offset_of(0, 1)], 0xF0);
  EXPECT_EQ(target[offset_of(1, 0)], 0xF0);
  EXPECT_EQ(target[offset_of(1, 1)], 0x00);
  EXPECT_EQ(target[offset_of(1, 2)], 0x0F);
}

TEST(PcxDecodeFullScreen, FillsTwoHundredRowsAndIgnoresTheRest) {
  Bytes data;
  for (int row = 0; row < 201; ++row) {
    // A count has six bits and reaches at most 63, so a row of 80 bytes needs two runs of 40. Row
    // numbers from 192 up look like count bytes themselves, but are taken as data because a count
    // precedes them.
    data.push_back(0xC0 | 40);
    data.push_back(static_cast<std::uint8_t>(row));
    data.push_back(0xC0 | 40);
    data.push_back(static_cast<std::uint8_t>(row));
  }
  const Bitmap target = decoded(pcx_file({}, data));
  for (int row = 0; row < 200; ++row) {
    for (int column = 0; column < 80; ++column)
      ASSERT_EQ(target[offset_of(row, column)], row) << row << "," << column;
  }
}

// A file cut after any byte decodes what its bytes hold: every written byte is the byte the
// whole file gives there, and nothing else changes.
TEST(PcxDecodeTruncated, EveryPrefixWritesAPartOfTheWholeImage) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  Bytes data;
  while (data.size() < 3000) {
    const std::uint8_t byte = static_cast<std::uint8_t>(random());
    // About one value in three gets an explicit count of 0 to 63 in front. The other values can be
    // 0xC0 or more too and then act as counts themselves, so cuts also fall between a count and
    // its value.
    if (random() % 3 == 0) data.push_back(0xC0 | (random() % 64));
    data.push_back(byte);
  }
  // With the origin {5, 7} the image starts at column 5 + 12 / 8 = 6 and row 7 + 3 = 10, and each
  // row takes 13 bytes.
  const Bytes whole = pcx_file({1, 12, 3, 13}, data);
  const Bitmap full = decoded(whole, {5, 7});
  // Starting from 0 covers the empty file and each cut inside the header as well as those in the
  // data.
  for (std::size_t size = 0; size <= whole.size(); ++size) {
    const Bitmap part = decoded(Bytes(whole.begin(), whole.begin() + size), {5, 7});
    for (std::size_t i = 0; i < bitmap_bytes; ++i) {
      // A shorter file may leave places unwritten, so bytes still holding the marker are not
      // compared. A write outside the whole image does fail, because the full decoding has the
      // marker there.
      if (part[i] != untouched) {
        ASSERT_EQ(part[i], full[i]) << "size " << size << " offset " << i;
      }
    }
  }
}

// Random headers, origins and data never reach the guard bytes around the bitmap.
TEST(PcxDecodeRandom, NeverWritesOutsideTheBitmap) {
  std::mt19937 random(11);
  // Three bitmaps in one block: the decoder gets the middle one, and the outer two are guards. A
  // write up to a whole bitmap too early or too late still lands in memory the test owns.
  std::vector<std::uint8_t> guarded(3 * bitmap_bytes, untouched);
  const std::span<std::uint8_t, bitmap_bytes> target(guarded.data() + bitmap_bytes, bitmap_bytes);
  for (int round = 0; round < 3000; ++round) {
    // The header is complete but random like the data, which is 0 to 599 bytes long.
    Bytes file(pcx_header_size + random() % 600);
    for (std::uint8_t& byte : file)
      byte = static_cast<std::uint8_t>(random());
    // This is the high byte of the bytes per line, so odd rounds have rows of at most 255 bytes.
    if (round % 2) file[0x43] = 0;  // rows narrow enough to wrap often
    // The column takes the whole 16-bit range. Two rows in three fall in -200 to 199, near the
    // screen, and the others anywhere. The subtraction wraps in unsigned arithmetic and the cast
    // brings it back: 50 - 200 ends as -150.
    const ImageOrigin origin{
        static_cast<std::int16_t>(random()),
        static_cast<std::int16_t>(random() % 3 ? random() % 400 - 200 : random())};
    decode_pcx(file, target, origin, StoreBytes{});
  }
  // The guards are checked once after all rounds, so a failure names the offset but not the round.
  for (std::size_t i = 0; i < bitmap_bytes; ++i) {
    ASSERT_EQ(guarded[i], untouched) << i;
    ASSERT_EQ(guarded[2 * bitmap_bytes + i], untouched) << i;
  }
}

}  // namespace
}  // namespace kemu::screen
