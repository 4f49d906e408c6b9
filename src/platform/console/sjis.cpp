// Shift-JIS conversion through glibc iconv ("CP932"), one converter per direction per thread.
#include "platform/console/sjis.h"

#include <iconv.h>

#include <algorithm>

namespace kemu::platform {
namespace {

// An iconv descriptor for one direction; a failed open makes every conversion fail.
class Converter {
 public:
  Converter(const char* to_code, const char* from_code)
      : handle_(::iconv_open(to_code, from_code)) {}
  ~Converter() {
    if (valid()) ::iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::optional<std::string> convert(std::string_view input);

 private:
  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  iconv_t handle_;
};

std::optional<std::string> Converter::convert(std::string_view input) {
  if (!valid()) return std::nullopt;
  if (input.empty()) return std::string{};
  // Back to the initial state in case an earlier call stopped in the middle of a sequence.
  ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);
  // One byte of either encoding never becomes more than three bytes of the other.
  std::string output(input.size() * 3, '\0');
  // iconv does not write through its input pointer; the glibc signature is just not const.
  char* in = const_cast<char*>(input.data());
  std::size_t in_left = input.size();
  char* out = output.data();
  std::size_t out_left = output.size();
  if (::iconv(handle_, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  // Both encodings are stateless, so there is no closing shift sequence to write.
  output.resize(output.size() - out_left);
  return output;
}

Converter& sjis_to_utf8_converter() {
  thread_local Converter converter("UTF-8", "CP932");
  return converter;
}

Converter& utf8_to_sjis_converter() {
  thread_local Converter converter("CP932", "UTF-8");
  return converter;
}

bool is_ascii(char byte) {
  return static_cast<unsigned char>(byte) < 0x80;
}

// U+FFFD, which stands for bytes that are no character, so the output stays valid UTF-8.
constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// A byte that may follow a lead byte in a double-byte character.
bool is_sjis_trail_byte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// One single-byte character as UTF-8: ASCII as it is, half-width katakana converted,
// anything else (0x80, 0xA0, 0xFD-0xFF) U+FFFD.
std::string single_byte_to_utf8(char byte) {
  if (is_ascii(byte)) return std::string(1, byte);
  return sjis_to_utf8(std::string_view(&byte, 1)).value_or(std::string(replacement_character));
}

}  // namespace

bool is_sjis_lead_byte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

std::size_t sjis_char_length(std::string_view text, std::size_t pos) {
  const bool has_trail = pos + 1 < text.size();
  return has_trail && is_sjis_lead_byte(static_cast<unsigned char>(text[pos])) ? 2 : 1;
}

std::string sjis_ascii_upper(std::string_view text) {
  std::string upper(text);
  for (std::size_t pos = 0; pos < upper.size(); pos += sjis_char_length(upper, pos)) {
    const char byte = upper[pos];
    if (byte >= 'a' && byte <= 'z') upper[pos] = static_cast<char>(byte - 'a' + 'A');
  }
  return upper;
}

bool is_plain_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), is_ascii);
}

// Most names and texts are plain ASCII and need no converter, so the converter's module is
// loaded only for the first that does.
std::optional<std::string> sjis_to_utf8(std::string_view text) {
  if (is_plain_ascii(text)) return std::string(text);
  return sjis_to_utf8_converter().convert(text);
}

std::optional<std::string> utf8_to_sjis(std::string_view text) {
  if (is_plain_ascii(text)) return std::string(text);
  return utf8_to_sjis_converter().convert(text);
}

std::string SjisToUtf8Stream::feed(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) {
    if (pending_lead_) {
      const char lead = *pending_lead_;
      pending_lead_.reset();
      const char pair[] = {lead, byte};
      if (auto converted = sjis_to_utf8(std::string_view(pair, 2))) {
        out += *converted;
        continue;
      }
      // A pair that names no character is one U+FFFD; after a lone lead byte, this byte is
      // taken afresh.
      out += replacement_character;
      if (is_sjis_trail_byte(static_cast<unsigned char>(byte))) continue;
    }
    if (is_sjis_lead_byte(static_cast<unsigned char>(byte))) {
      pending_lead_ = byte;
      continue;
    }
    out += single_byte_to_utf8(byte);
  }
  return out;
}

std::string SjisToUtf8Stream::flush() {
  std::string out;
  if (pending_lead_) out += replacement_character;
  pending_lead_.reset();
  return out;
}

}  // namespace kemu::platform
