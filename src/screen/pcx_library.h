// The PCX image library: the file buffer of the last loaded image, loading a file into it,
// and decoding it into an off-screen bitmap at the image origin, either storing the image
// bytes or combining them under the put mode. Failures set pcx_error and print nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "screen/bitmap.h"

namespace kemu::core {
struct Interpreter;
}

namespace kemu::screen {

// The codes of pcx_error.
enum class PcxError : std::uint16_t {
  normal_end = 0,
  no_memory = 1,
  cannot_open = 2,
  cannot_read = 3,
  too_small = 4,
};

// At most this much of a file is read; the rest is ignored.
constexpr std::size_t image_file_buffer_size = 32000;

struct PcxLibrary {
  // The first bytes of the last loaded file: the header, then image_data_length data bytes.
  // Present from pcx_init to pcx_release.
  std::vector<std::uint8_t> image_file_buffer;
  std::uint16_t image_data_length = 0;
  // The code of the last failure; it outlives a script.
  PcxError pcx_error = PcxError::normal_end;
  std::string pcx_message;
  // The files already said to show as stripes: each is told once in a process.
  std::unordered_set<std::string> striped_files;
};

// The bits a pixel and the planes of a PCX header; only a picture of one plane of one bit
// shows as it looks.
struct PictureDepth {
  int bits = 1;
  int planes = 1;
  bool one_bit_one_plane() const { return bits == 1 && planes == 1; }
};
// The depth a header (at least its first 66 bytes) gives.
PictureDepth picture_depth(std::span<const std::uint8_t> header);
// "NAME is a B-bit picture (P planes); it shows as stripes"
std::string stripes_text(std::string_view name, PictureDepth depth);

// Obtains the file buffer and zero-fills work_buffer and pattern_buffer, so that every
// script starts with empty bitmaps: 0, or -1 with pcx_error no_memory.
int pcx_init(core::Interpreter& interpreter);
// Gives the file buffer back.
void pcx_release(core::Interpreter& interpreter);

// Reads up to 32000 bytes of the file `name` (a DOS name) with one read: 0, or -1 with
// pcx_error cannot_open, cannot_read, or too_small for 128 bytes or fewer. A success keeps
// pcx_error as it was. A file that is not one plane of one bit shows as stripes, which
// standard error says once for each file, under `named_as` (the name the script wrote;
// `name` when empty).
int pcx_load(core::Interpreter& interpreter, std::string_view name, std::string_view named_as = {});

// Decodes the loaded image into `target` at the image origin, storing each image byte.
void pcx_decode(core::Interpreter& interpreter, BankedBitmap& target);
// The same, each image byte combined with the target's under put_mode.
void pcx_decode_combined(core::Interpreter& interpreter, BankedBitmap& target);

// The message of pcx_error, kept in pcx_message until the next call.
std::string_view pcx_error_message(PcxLibrary& library);

}  // namespace kemu::screen
