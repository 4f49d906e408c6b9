// The PCX decoder: the run-length (or plain) image data of a one-plane PCX file, placed
// row by row into a banked 640 x 200 bitmap at the image origin. Whatever the header says,
// it reads only the bytes the file holds and writes only inside the bitmap: bytes that
// would land left of column 0, right of column 79 or outside rows 0..199 are dropped.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "screen/bitmap.h"
#include "screen/screen_state.h"

namespace kemu::screen {

inline constexpr std::size_t pcx_header_size = 128;

// The header fields the decoder reads (the file must hold the whole header).
struct PcxHeader {
  std::uint8_t encoding;  // 0: plain bytes; anything else: run-length coded
  std::int16_t x_min;     // pixels
  std::int16_t y_min;     // rows
  std::uint16_t bytes_per_line;
};
PcxHeader read_pcx_header(std::span<const std::uint8_t, pcx_header_size> header);

// The byte rule that stores image bytes; a combining rule has the same two operations.
struct StoreBytes {
  void fill(std::uint8_t* target, std::uint8_t value, std::size_t count) const {
    for (std::size_t i = 0; i < count; ++i)
      target[i] = value;
  }
  void copy(std::uint8_t* target, const std::uint8_t* source, std::size_t count) const {
    std::memcpy(target, source, count);
  }
};

// Combines each image byte with the target byte through `combine(dst, src)`.
template <class Combine>
struct CombineBytes {
  Combine combine;
  void fill(std::uint8_t* target, std::uint8_t value, std::size_t count) const {
    for (std::size_t i = 0; i < count; ++i)
      target[i] = combine(target[i], value);
  }
  void copy(std::uint8_t* target, const std::uint8_t* source, std::size_t count) const {
    for (std::size_t i = 0; i < count; ++i)
      target[i] = combine(target[i], source[i]);
  }
};

// The decoder's write position: the row being filled and the column within it. A row holds
// bytes_per_line bytes (at least one); when it is full the next row starts at the first
// column again, and decoding ends once the row after row 199 is reached.
template <class Rule>
class PcxRowWriter {
 public:
  PcxRowWriter(std::span<std::uint8_t, bitmap_bytes> target, const PcxHeader& header,
               ImageOrigin origin, Rule rule)
      : target_(target),
        rule_(rule),
        first_column_((header.x_min >> 3) + origin.column),
        last_column_(first_column_ + header.bytes_per_line - 1),
        row_(header.y_min + origin.row),
        column_(first_column_),
        visible_end_(std::min<std::int64_t>(last_column_ + 1, row_bytes)) {
    point_at_row();
  }

  bool ended() const { return row_ >= height_px; }

  void fill(std::uint8_t value, std::size_t count) {
    // Most runs lie inside the current row and inside the bitmap. The state is read into
    // locals first: stores through the byte pointer could otherwise alias it.
    std::uint8_t* const row = row_pointer_;
    const int column = column_;
    if (row && column >= 0 && column + static_cast<std::int64_t>(count) <= visible_end_) {
      rule_.fill(row + column, value, count);
      advance(static_cast<int>(count));
      return;
    }
    fill_across(value, count);
  }

  void copy(const std::uint8_t* source, std::size_t count) {
    while (count > 0 && !ended()) {
      const int taken = take(count);
      const auto [from, to] = visible_columns(taken);
      if (from < to) rule_.copy(row_pointer_ + from, source + (from - column_), to - from);
      advance(taken);
      source += taken;
      count -= taken;
    }
  }

 private:
  // A run that reaches past the row or the bitmap's edges, piece by piece.
  void fill_across(std::uint8_t value, std::size_t count) {
    while (count > 0 && !ended()) {
      const int taken = take(count);
      const auto [from, to] = visible_columns(taken);
      if (from < to) rule_.fill(row_pointer_ + from, value, to - from);
      advance(taken);
      count -= taken;
    }
  }

  struct Columns {
    int from;
    int to;
  };

  // How many of `count` bytes still go into the current row.
  int take(std::size_t count) const {
    const std::int64_t room = last_column_ >= column_ ? last_column_ - column_ + 1 : 1;
    return static_cast<int>(std::min<std::int64_t>(room, static_cast<std::int64_t>(count)));
  }

  // The columns of the next `count` bytes that lie inside the bitmap (none off its rows).
  Columns visible_columns(int count) const {
    if (!row_pointer_) return {0, 0};
    return {std::max(column_, 0),
            static_cast<int>(std::min<std::int64_t>(std::int64_t{column_} + count, row_bytes))};
  }

  // The current row's first byte, or null for a row off the bitmap.
  void point_at_row() {
    const bool visible = row_ >= 0 && row_ < height_px;
    row_pointer_ = visible ? target_.data() + bitmap_offset(0, row_) : nullptr;
  }

  void advance(int count) {
    column_ += count;
    if (column_ <= last_column_) return;
    column_ = first_column_;
    ++row_;
    point_at_row();
  }

  std::span<std::uint8_t, bitmap_bytes> target_;
  Rule rule_;
  int first_column_;
  std::int64_t last_column_;
  int row_;
  int column_;
  std::int64_t visible_end_;  // the column after the last one a row writes in the bitmap
  std::uint8_t* row_pointer_ = nullptr;
};

// Decodes the image data after the header of `file` (a whole header, then the data) into
// `target` at `origin` (added to Xmin / 8 and Ymin), each byte applied with `rule`. Bytes outside
// the decoded rectangle keep their values.
template <class Rule>
void decode_pcx(std::span<const std::uint8_t> file, std::span<std::uint8_t, bitmap_bytes> target,
                ImageOrigin origin, Rule rule) {
  if (file.size() <= pcx_header_size) return;
  const PcxHeader header = read_pcx_header(file.first<pcx_header_size>());
  const std::span<const std::uint8_t> data = file.subspan(pcx_header_size);
  PcxRowWriter<Rule> writer(target, header, origin, rule);
  if (header.encoding == 0) {
    writer.copy(data.data(), data.size());
    return;
  }
  std::size_t run = 0;  // the count of the run whose value byte comes next, or 0
  for (std::size_t at = 0; at < data.size() && !writer.ended(); ++at) {
    const std::uint8_t byte = data[at];
    if (run == 0 && (byte & 0xC0) == 0xC0) {
      run = byte & 0x3F;  // a count byte; 0xC0 counts a run of none
      continue;
    }
    writer.fill(byte, run == 0 ? 1 : run);
    run = 0;
  }
}

}  // namespace kemu::screen
