// kemu --import: pictures of every format, made here by the formats' own libraries (BMP
// by hand), imported into PCX files that the screen's decoder then shows.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/import/import_command.h"
#include "platform/import/picture.h"
#include "platform/import/resample.h"
#include "screen/pcx_decoder.h"
#include "temporary_directory.h"

namespace kemu::platform::import {
namespace {

// Red, green, blue, alpha of pixel x, y.
using Painter = std::function<std::array<std::uint8_t, 4>(int x, int y)>;

// clear_black has the colour of black and differs only in its alpha. An importer that ignored
// alpha would therefore light those pixels, and the test would notice.
constexpr std::array<std::uint8_t, 4> black{0, 0, 0, 255}, white{255, 255, 255, 255},
    clear_black{0, 0, 0, 0};

// 16 x 10: the left half black, the right half white, its top two rows transparent black.
std::array<std::uint8_t, 4> test_card(int x, int y) {
  // The edge at x = 8 falls between two bytes of a one-bit row: byte 0 holds the dark half and
  // byte 1 the light half, so the tests can compare whole bytes.
  if (x < 8) return black;
  return y < 2 ? clear_black : white;
}

// Pixels are laid down row by row from the top, four bytes each, so pixel x, y starts at (y *
// width + x) * 4. The encoders below rely on this layout.
Picture painted(int width, int height, const Painter& paint) {
  Picture picture{width, height, {}, 1.0};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (std::uint8_t channel : paint(x, y))
        picture.rgba.push_back(channel);
  return picture;
}

std::string png_file(const Picture& picture) {
  png_image image;
  // libpng's simplified interface wants the structure zeroed before the version and the other
  // fields are set.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width_px);
  image.height = static_cast<png_uint_32>(picture.height_px);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // A macro that takes image and size by name, without an ampersand. It runs the encoder once only
  // to learn the size, so that the string can be allocated before the real write. The 0 near the
  // end stands for rows packed without gaps.
  png_image_write_get_memory_size(image, size, false, picture.rgba.data(), 0, nullptr);
  std::string bytes(size, '\0');
  png_image_write_to_memory(&image, bytes.data(), &size, false, picture.rgba.data(), 0, nullptr);
  // The write stores in size the number of bytes it really used, and the string is cut to that.
  bytes.resize(size);
  return bytes;
}

// Grey or RGB, opaque pixels only (JPEG has no transparency).
std::string jpeg_file(const Picture& picture, bool grey) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error handler has to be in place before jpeg_create_compress, which may already report
  // through it.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Since buffer is null, the library allocates the memory itself and stores its address and
  // length in these two variables, which must therefore outlive the compression.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(picture.width_px);
  info.image_height = static_cast<JDIMENSION>(picture.height_px);
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults are chosen from in_color_space, so that is set before this call, and the quality
  // after it, since the defaults would overwrite it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  // Sized for RGB; a grey picture uses only the first third.
  std::vector<JSAMPLE> row(static_cast<std::size_t>(picture.width_px) * 3);
  // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
  while (info.next_scanline < info.image_height) {
    const std::uint8_t* source =
        picture.rgba.data() + info.next_scanline * static_cast<std::size_t>(picture.width_px) * 4;
    // With one component only channel 0, the red, is copied. That is the grey value as long as the
    // three colours of a pixel are equal, as they are in the pictures used here.
    for (int x = 0; x < picture.width_px; ++x)
      for (int channel = 0; channel < info.input_components; ++channel)
        row[static_cast<std::size_t>(x * info.input_components + channel)] =
            source[x * 4 + channel];
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Copied only after jpeg_finish_compress, which writes out the last bytes and sets the final
  // buffer and size. The library's memory came from malloc, so it is the caller's to free.
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

// The write callback of giflib. UserData is the pointer that was given to EGifOpen, here the
// string being filled; returning fewer bytes than length would be taken as a failed write.
int append_to_string(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
  return length;
}

// Three colours: 0 black, 1 white, 2 transparent (painted red, which must not show).
std::string gif_file(const Picture& picture) {
  std::string bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, append_to_string, &error);
  // A GIF colour table has a power of two entries, so a fourth, unused colour fills it up.
  const GifColorType colours[] = {
      {0,   0,   0  },
      {255, 255, 255},
      {255, 0,   0  },
      {0,   0,   0  }
  };
  ColorMapObject* map = GifMakeMapObject(4, colours);
  // Selects GIF89a, the version that has transparency. It must come before the screen descriptor,
  // because the version is written along with it.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, picture.width_px, picture.height_px, 2, 1, map);
  GraphicsControlBlock control{};
  control.TransparentColor = 2;
  GifByteType extension[4];
  const std::size_t length = EGifGCBToExtension(&control, extension);
  // A graphics control block applies to the image that follows it, so it is written before the
  // image descriptor.
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
  EGifPutImageDesc(gif, 0, 0, picture.width_px, picture.height_px, false, nullptr);
  for (int y = 0; y < picture.height_px; ++y) {
    std::vector<GifPixelType> line;
    for (int x = 0; x < picture.width_px; ++x) {
      const std::uint8_t* pixel =
          picture.rgba.data() + (static_cast<std::size_t>(y) * picture.width_px + x) * 4;
      // Alpha is tested first: a clear_black pixel would otherwise become index 0, plain black.
      line.push_back(pixel[3] == 0 ? 2 : pixel[0] > 127 ? 1 : 0);
    }
    EGifPutLine(gif, line.data(), picture.width_px);
  }
  // Closing writes the end of the file and frees gif, so bytes is complete only after this line.
  // The colour map is freed separately because giflib works on its own copy.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

// Low byte first, as BMP stores its numbers: put(bytes, 40, 4) appends 28 00 00 00.
void put(std::string& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i)
    bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A 40-byte-header BMP of 24 bits (bottom up), or of 32 bits with alpha bit fields (top
// down), or of 1 bit through a two-colour table (black, white).
enum class BmpKind { bits24, bits32_alpha, bits1 };

std::string bmp_file(const Picture& picture, BmpKind kind) {
  const int bits = kind == BmpKind::bits24 ? 24 : kind == BmpKind::bits32_alpha ? 32 : 1;
  // Bytes between the header and the pixels: four masks of 4 bytes for 32 bits, two table colours
  // of 4 bytes for 1 bit, nothing for 24 bits.
  const std::size_t extra = kind == BmpKind::bits32_alpha ? 16 : kind == BmpKind::bits1 ? 8 : 0;
  // Rows are padded to a multiple of 4 bytes. At 16 pixels, 24 bits give (384 + 31) / 32 * 4 = 48
  // bytes, and 1 bit gives (16 + 31) / 32 * 4 = 4 bytes, of which two are padding.
  const std::size_t row_bytes = (static_cast<std::size_t>(picture.width_px) * bits + 31) / 32 * 4;
  const std::size_t data_at = 14 + 40 + extra;
  std::string bytes = "BM";
  put(bytes, static_cast<std::uint32_t>(data_at + row_bytes * picture.height_px), 4);
  put(bytes, 0, 4);
  put(bytes, static_cast<std::uint32_t>(data_at), 4);
  put(bytes, 40, 4);
  put(bytes, static_cast<std::uint32_t>(picture.width_px), 4);
  const bool top_down = kind == BmpKind::bits32_alpha;
  // A negative height marks rows stored from the top. Height 10 is written as -10, which is
  // FFFFFFF6 in 32 bits.
  put(bytes, static_cast<std::uint32_t>(top_down ? -picture.height_px : picture.height_px), 4);
  put(bytes, 1, 2);
  put(bytes, static_cast<std::uint32_t>(bits), 2);
  // Compression 6 says that masks for red, green, blue and alpha follow the 40-byte header; 0
  // means plain rows.
  put(bytes, kind == BmpKind::bits32_alpha ? 6 : 0, 4);
  // Picture size, two resolutions and two colour counts, all of which may be zero in an
  // uncompressed file. A zero count means the full table, two colours at 1 bit.
  for (int i = 0; i < 5; ++i)
    put(bytes, 0, 4);
  if (kind == BmpKind::bits32_alpha)
    for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
      put(bytes, mask, 4);
  if (kind == BmpKind::bits1)
    for (std::uint32_t colour : {0x000000u, 0xFFFFFFu})
      put(bytes, colour, 4);
  for (int i = 0; i < picture.height_px; ++i) {
    // In a file stored bottom up the first row written is the picture's last: with ten rows, i = 0
    // takes y = 9.
    const int y = top_down ? i : picture.height_px - 1 - i;
    std::string row(row_bytes, '\0');
    for (int x = 0; x < picture.width_px; ++x) {
      const std::uint8_t* p =
          picture.rgba.data() + (static_cast<std::size_t>(y) * picture.width_px + x) * 4;
      if (bits == 1) {
        // The leftmost pixel is the highest bit of its byte. A set bit picks entry 1 of the table,
        // white; a dark pixel leaves the zero from the row's initial fill.
        if (p[0] > 127) row[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
      } else {
        const std::size_t at = static_cast<std::size_t>(x) * (bits / 8);
        // Blue, green, red is the byte order of BMP, and it agrees with the masks above when four
        // bytes are read low byte first.
        row[at] = static_cast<char>(p[2]);
        row[at + 1] = static_cast<char>(p[1]);
        row[at + 2] = static_cast<char>(p[0]);
        if (bits == 32) row[at + 3] = static_cast<char>(p[3]);
      }
    }
    bytes += row;
  }
  return bytes;
}

// A file that cannot be opened gives an empty string and no error, so an import that wrote nothing
// shows up as an empty pcx.
std::string read_whole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

struct Imported {
  // Neither 0 nor 2, the two results the tests expect, so a status that was never set cannot pass
  // for one of them.
  int status = -1;
  std::string pcx;
};

// Writes the picture file, imports it with the options, and gives back the PCX file.
Imported import_bytes(const std::string& picture, std::vector<std::string> options) {
  // The input is named picture, with no extension, whatever its format, so the importer can tell
  // the format only from the bytes.
  const auto directory = kemu::testing::fresh_temporary_directory("kemu-import");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before run_import opens it.
  std::ofstream(directory / "picture", std::ios::binary) << picture;
  std::vector<std::string> arguments = {"--import", (directory / "picture").string(),
                                        (directory / "out.pcx").string()};
  arguments.insert(arguments.end(), options.begin(), options.end());
  // Braces evaluate their items from left to right, so the import has finished before its output
  // is read. With parentheses or a function call that order would not be guaranteed.
  Imported imported{run_import(arguments), read_whole(directory / "out.pcx")};
  std::filesystem::remove_all(directory);
  return imported;
}

// Reads a little-endian word: 0F 00 gives 15. The casts keep a byte of 80h or more from turning
// negative and spoiling the upper bits.
int word(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// The screen's decoder on the file, at the origin: what print shows.
screen::BankedBitmap shown(const std::string& pcx) {
  screen::BankedBitmap bitmap;
  screen::decode_pcx(std::span(reinterpret_cast<const std::uint8_t*>(pcx.data()), pcx.size()),
                     std::span(bitmap.bytes), screen::ImageOrigin{}, screen::StoreBytes{});
  return bitmap;
}

struct FormatCase {
  // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
  // underscores: hence bmp_24.
  std::string name;
  std::function<std::string(const Picture&)> encode;
};

class ImportFormats : public ::testing::TestWithParam<FormatCase> {};

// Dark parts lit, light and transparent parts glass, the file one plane of one bit at the
// picture's size.
TEST_P(ImportFormats, DarkIsLitAndTransparentIsGlass) {
  const std::string picture = GetParam().encode(painted(16, 10, test_card));
  for (const std::string dither : {"floyd-steinberg", "ordered", "threshold"}) {
    // The size asked for equals the picture's own, so pixels map one to one and the edge at x = 8
    // stays sharp.
    const Imported imported =
        import_bytes(picture, {"--size=16x10", "--stretch", "--dither=" + dither});
    ASSERT_EQ(0, imported.status) << dither;
    const std::string& pcx = imported.pcx;
    // A PCX header is 128 bytes long. This must stop the test on failure, since the lines below
    // index into the header.
    ASSERT_GT(pcx.size(), 128u);
    EXPECT_EQ(1, pcx[3]) << "bits per pixel";
    EXPECT_EQ(1, pcx[65]) << "planes";
    EXPECT_EQ(2, word(pcx, 66)) << "bytes per line";
    // Xmax and Ymax name the last pixel, not the count, so 16 x 10 gives 15 and 9.
    EXPECT_EQ(15, word(pcx, 8)) << "Xmax";
    EXPECT_EQ(9, word(pcx, 10)) << "Ymax";
    const screen::BankedBitmap bitmap = shown(pcx);
    for (int row = 0; row < 10; ++row) {
      // The first index of at counts bytes, not pixels: byte 0 is the black half, byte 1 the white
      // half with the transparent rows at its top.
      EXPECT_EQ(0xFF, bitmap.at(0, row)) << dither << " row " << row;
      EXPECT_EQ(0x00, bitmap.at(1, row)) << dither << " row " << row;
    }
    EXPECT_EQ(0x00, bitmap.at(0, 10)) << "no rows after the picture's";
  }
}

Picture opaque(const Picture& picture) {
  Picture result = picture;
  // Transparent pixels are turned white while their alpha can still be seen; the second loop then
  // sets every alpha to 255. In the other order no pixel would be found, and the formats without
  // alpha would store clear_black as black.
  for (std::size_t i = 0; i < result.rgba.size(); i += 4)
    if (result.rgba[i + 3] == 0) result.rgba[i] = result.rgba[i + 1] = result.rgba[i + 2] = 255;
  for (std::size_t i = 3; i < result.rgba.size(); i += 4)
    result.rgba[i] = 255;
  return result;
}

// Only PNG, GIF and the 32-bit BMP get the card with its transparent corner. The others get it
// through opaque(), so the same bytes are expected from all of them.
INSTANTIATE_TEST_SUITE_P(
    Formats, ImportFormats,
    ::testing::Values(
        FormatCase{"png", png_file}, FormatCase{"gif", gif_file},
        FormatCase{"jpeg_grey", [](const Picture& p) { return jpeg_file(opaque(p), true); }},
        FormatCase{"jpeg_rgb", [](const Picture& p) { return jpeg_file(opaque(p), false); }},
        FormatCase{"bmp_24", [](const Picture& p) { return bmp_file(opaque(p), BmpKind::bits24); }},
        FormatCase{"bmp_32_alpha",
                   [](const Picture& p) { return bmp_file(p, BmpKind::bits32_alpha); }},
        FormatCase{"bmp_1", [](const Picture& p) { return bmp_file(opaque(p), BmpKind::bits1); }}),
    [](const auto& test) { return test.param.name; });

TEST(Import, InvertFlipsThePicturesPixelsOnly) {
  // Twelve pixels fill one byte and the upper half of the next, which leaves four unused bits to
  // check. White is normally glass, so inverted it is lit: FF, then F0.
  const Imported imported = import_bytes(png_file(painted(12, 2, [](int, int) { return white; })),
                                         {"--size=12x2", "--stretch", "--invert"});
  ASSERT_EQ(0, imported.status);
  const screen::BankedBitmap bitmap = shown(imported.pcx);
  EXPECT_EQ(0xFF, bitmap.at(0, 0));
  EXPECT_EQ(0xF0, bitmap.at(1, 0)) << "the four bits past the width stay glass";
  EXPECT_EQ(0xF0, bitmap.at(1, 1));
}

// A mid-grey field: the dithers light about half the pixels, the threshold all or none.
TEST(Import, DithersShareOutGrey) {
  const std::string grey = png_file(painted(64, 64, [](int, int) {
    return std::array<std::uint8_t, 4>{127, 127, 127, 255};
  }));
  auto lit_pixels = [&](const std::string& dither) {
    const Imported imported =
        import_bytes(grey, {"--size=64x64", "--stretch", "--dither=" + dither});
    const screen::BankedBitmap bitmap = shown(imported.pcx);
    int count = 0;
    for (int row = 0; row < 64; ++row)
      for (int column = 0; column < 8; ++column)
        count += std::popcount(bitmap.at(column, row));
    return count;
  };
  EXPECT_EQ(64 * 64 / 2, lit_pixels("ordered"));
  // Spreading the error does not promise an exact half, so 64 pixels either way are allowed around
  // 2048. The ordered pattern must hit 2048 exactly, and 127 lies on the dark side of the
  // threshold, so there all 4096 are lit.
  EXPECT_NEAR(64 * 64 / 2, lit_pixels("floyd-steinberg"), 64);
  EXPECT_EQ(64 * 64, lit_pixels("threshold"));
}

// Apart from the first, each input begins as a real file and is cut short. The BMP, for example,
// has its pixels from byte 54 in rows of 12, so 70 bytes hold one full row and 4 bytes of the
// second. Recognising the start of a file is therefore not enough to accept it.
TEST(Import, PictureThatCannotBeReadIsRefused) {
  EXPECT_EQ(2, import_bytes("not a picture", {}).status);
  EXPECT_EQ(2, import_bytes(png_file(painted(4, 4, test_card)).substr(0, 60), {}).status);
  EXPECT_EQ(2, import_bytes(gif_file(painted(4, 4, test_card)).substr(0, 20), {}).status);
  EXPECT_EQ(2, import_bytes(jpeg_file(painted(16, 16, test_card), true).substr(0, 300), {}).status);
  EXPECT_EQ(
      2,
      import_bytes(bmp_file(painted(4, 4, test_card), BmpKind::bits24).substr(0, 70), {}).status);
}

// Bytes of C0h and more, no two neighbours equal, take two bytes each when coded.
std::array<std::uint8_t, 4> noisy(int x, int y) {
  // The byte wanted at this place: one step right adds 5 and one step down adds 1, both modulo 64,
  // with the top two bits set. Column 0 of row 0 is C0h and column 1 is C5h.
  const int byte = 0xC0 | (x / 8 * 5 + y) % 64;
  // Dark pixels are lit, so a set bit is painted black and the imported row holds exactly this
  // byte.
  return byte & (0x80 >> (x % 8)) ? black : white;
}

// A full screen that coding would make larger still fits in 32000 bytes, uncoded, with
// nothing after the rows.
TEST(Import, BusyFullScreenStaysWithinWhatKemuLoads) {
  // PCX marks a run count by the top two bits, so a byte of C0h or more needs a count before it.
  // Coded, this screen would take 128 + 2 * 80 * 200 = 32128 bytes, over the limit; uncoded it
  // takes 16128. The threshold keeps the pattern as painted.
  const Imported imported =
      import_bytes(png_file(painted(640, 200, noisy)), {"--stretch", "--dither=threshold"});
  ASSERT_EQ(0, imported.status);
  EXPECT_LE(imported.pcx.size(), 32000u);
  EXPECT_EQ(128u + 80 * 200, imported.pcx.size()) << "uncoded rows and nothing else";
}

struct FramingCase {
  int width, height;
  // Height of a source pixel divided by its width: 1.0 is square, and 1.2 is 6 high to 5 wide.
  double pixel_aspect;
  int box_width, box_height;
  Placement placement;
  // The size to produce, in LCD pixels, and the part of the source it shows, in source pixels.
  Framing expected;
};

class PictureFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(PictureFraming, KeepsTheShapeOnTheGlass) {
  const FramingCase& c = GetParam();
  const Framing framing =
      frame_picture(c.width, c.height, c.pixel_aspect, c.box_width, c.box_height, c.placement);
  EXPECT_EQ(c.expected.width_px, framing.width_px);
  EXPECT_EQ(c.expected.height_px, framing.height_px);
  // The source rectangle may have fractions such as 1100 / 3, so it is compared within a
  // tolerance, while the output size is whole and must match exactly.
  EXPECT_NEAR(c.expected.source.left, framing.source.left, 1e-9);
  EXPECT_NEAR(c.expected.source.top, framing.source.top, 1e-9);
  EXPECT_NEAR(c.expected.source.width, framing.source.width, 1e-9);
  EXPECT_NEAR(c.expected.source.height, framing.source.height, 1e-9);
}

// The wide picture fitted to 640 columns needs 640 / 10 / 1.2 = 53.3 rows, taken as 53. When it
// fills the box, the glass is 640 wide to 200 * 1.2 = 240 high, so all 100 rows show 100 * 640 /
// 240 = 800 / 3 columns, with (1000 - 800 / 3) / 2 = 1100 / 3 cut off on the left. Stretch ignores
// shape and uses the whole source.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureFraming,
    ::testing::Values(
        // A square picture is 6/5 as wide in LCD pixels as it is high.
        FramingCase{
            100, 100, 1.0, 640, 200, Placement::fit, {240, 200, {0, 0, 100, 100}}
},
        FramingCase{1000, 100, 1.0, 640, 200, Placement::fit, {640, 53, {0, 0, 1000, 100}}},
        FramingCase{100, 100, 1.0, 320, 100, Placement::fit, {120, 100, {0, 0, 100, 100}}},
        // A kemu screenshot (pixels 6 high to 5 wide, as its pHYs says) fits exactly.
        FramingCase{640, 200, 1.2, 640, 200, Placement::fit, {640, 200, {0, 0, 640, 200}}},
        // Fill keeps the middle: 100 x 100 shows 37.5 of its rows in a 640 x 200 box.
        FramingCase{100, 100, 1.0, 640, 200, Placement::fill, {640, 200, {0, 31.25, 100, 37.5}}},
        FramingCase{
            1000, 100, 1.0, 640, 200, Placement::fill, {640, 200, {1100.0 / 3, 0, 800.0 / 3, 100}}},
        FramingCase{100, 100, 1.0, 64, 20, Placement::stretch, {64, 20, {0, 0, 100, 100}}}));

}  // namespace
}  // namespace kemu::platform::import
