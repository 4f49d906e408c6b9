// The PCX image library: one buffer for the run, one read per file, and decoding straight
// into the target bitmap.
#include "screen/pcx_library.h"

#include <cstdio>
#include <new>
#include <span>

#include "core/interpreter.h"
#include "platform/console/sjis.h"
#include "platform/host.h"
#include "screen/pcx_decoder.h"

namespace kemu::screen {

namespace {

// Indexed by the numeric value of PcxError, so the order here must follow the enum: too_small is 4
// and picks "File size too small.". A code added to the enum needs its text at the same position.
constexpr std::string_view messages[] = {
    "normal end.",       "Not enough memory.",   "Cannot open file.",
    "Cannot read file.", "File size too small.",
};

// Gives -1 so that a caller can record the code and leave in one return statement.
int fail(PcxLibrary& library, PcxError error) {
  library.pcx_error = error;
  return -1;
}

std::span<const std::uint8_t> loaded_file(const PcxLibrary& library) {
  // With no buffer there is no header to take, and asking first() for 128 bytes of an empty span
  // would be out of range. The empty span makes decode_pcx return at its size check.
  if (library.image_file_buffer.empty()) return {};
  return std::span(library.image_file_buffer).first(pcx_header_size + library.image_data_length);
}

// The header's bits a pixel and planes; the decoder reads neither.
constexpr std::size_t bits_per_pixel_at = 3;
constexpr std::size_t planes_at = 65;

// "kemu: FILE:LINE: NAME is a B-bit picture (P planes); ..." the first time a file that
// is not one plane of one bit is loaded.
void warn_of_stripes(core::Interpreter& interpreter, std::string_view name,
                     std::string_view named_as) {
  // Reading byte 65 needs a filled header, which holds here because pcx_load calls this only after
  // more than 128 bytes were read.
  const PictureDepth depth = picture_depth(interpreter.pcx.image_file_buffer);
  // Names differ in letter case only when they name the same file.
  if (depth.one_bit_one_plane() ||
      !interpreter.pcx.striped_files.insert(platform::sjis_ascii_upper(name)).second)
    return;
  // The || above skips the insert for a picture of one plane of one bit, so striped_files gathers
  // only the others. Getting here means the upper-cased name was not yet in the set.
  const std::string message =
      stripes_text(named_as.empty() ? name : named_as, depth) + "; convert it with kemu --import";
  interpreter.host.standard_error(core::diagnostic_line(
      core::Fault{interpreter.errors.script_name(), interpreter.current_line(), message}));
}

}  // namespace

PictureDepth picture_depth(std::span<const std::uint8_t> header) {
  return {header[bits_per_pixel_at], header[planes_at]};
}

std::string stripes_text(std::string_view name, PictureDepth depth) {
  // The depth is the product of both fields: 1 bit in 4 planes reads "4-bit picture (4 planes)".
  return std::string(name) + " is a " + std::to_string(depth.bits * depth.planes) +
         "-bit picture (" + std::to_string(depth.planes) + " planes); it shows as stripes";
}

int pcx_init(core::Interpreter& interpreter) {
  PcxLibrary& library = interpreter.pcx;
  try {
    // The vector gets its full size here because pcx_load reads straight into it and never resizes
    // it. If this throws, the function returns before either bitmap is cleared.
    library.image_file_buffer.assign(image_file_buffer_size, 0);
  } catch (const std::bad_alloc&) {
    return fail(library, PcxError::no_memory);
  }
  // A decode before the first load then sees just 128 header bytes, which decode_pcx treats as no
  // image.
  library.image_data_length = 0;
  clear_bitmap(interpreter.screen.work_buffer);
  clear_bitmap(interpreter.screen.pattern_buffer);
  return 0;
}

void pcx_release(core::Interpreter& interpreter) {
  // An empty buffer is also the sign that the library is not ready: pcx_load then fails and the
  // decoders draw nothing.
  interpreter.pcx.image_file_buffer = {};
  interpreter.pcx.image_data_length = 0;
}

int pcx_load(core::Interpreter& interpreter, std::string_view name, std::string_view named_as) {
  PcxLibrary& library = interpreter.pcx;
  const platform::FilePointer file =
      interpreter.host.open_file(name, platform::FileMode::read_binary);
  // A missing buffer shares the code of a file that does not open. The test must come before the
  // read, which writes up to 32000 bytes into the buffer.
  if (!file || library.image_file_buffer.empty()) return fail(library, PcxError::cannot_open);
  const std::size_t read =
      std::fread(library.image_file_buffer.data(), 1, image_file_buffer_size, file.get());
  // Tested before the size, so a read that breaks off after 50 bytes gives cannot_read and not
  // too_small.
  if (std::ferror(file.get())) return fail(library, PcxError::cannot_read);
  if (read <= pcx_header_size) return fail(library, PcxError::too_small);
  // The largest value is 32000 - 128 = 31872, which fits in 16 bits.
  library.image_data_length = static_cast<std::uint16_t>(read - pcx_header_size);
  warn_of_stripes(interpreter, name, named_as);
  return 0;
}

void pcx_decode(core::Interpreter& interpreter, BankedBitmap& target) {
  decode_pcx(loaded_file(interpreter.pcx), std::span(target.bytes), interpreter.screen.image_origin,
             StoreBytes{});
}

void pcx_decode_combined(core::Interpreter& interpreter, BankedBitmap& target) {
  // The mode is taken once and captured by value, so one image is combined under a single mode
  // from start to end.
  const PutMode mode = interpreter.screen.put_mode;
  const auto combine = [mode](std::uint8_t dst, std::uint8_t src) {
    return combine_byte(dst, src, mode);
  };
  decode_pcx(loaded_file(interpreter.pcx), std::span(target.bytes), interpreter.screen.image_origin,
             CombineBytes<decltype(combine)>{combine});
}

std::string_view pcx_error_message(PcxLibrary& library) {
  // A code past the end of the table gives an empty message instead of an index out of range.
  const auto code = static_cast<std::size_t>(library.pcx_error);
  library.pcx_message = code < std::size(messages) ? messages[code] : "";
  return library.pcx_message;
}

}  // namespace kemu::screen
