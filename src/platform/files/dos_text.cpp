// DOS text-mode translation: CR bytes vanish, Ctrl-Z is the end of the file.
#include "platform/files/dos_text.h"

namespace kemu::platform {
namespace {

constexpr int carriage_return = 0x0D;
constexpr int end_of_file_mark = 0x1A;  // Ctrl-Z

}  // namespace

std::optional<char> DosTextReader::next_char() {
  while (!ended_) {
    const int byte = std::getc(file_);
    if (byte == EOF || byte == end_of_file_mark) {
      // Once ended, the file is never read again, so nothing after a Ctrl-Z is seen.
      ended_ = true;
    } else if (byte != carriage_return) {
      return static_cast<char>(byte);
    }
  }
  return std::nullopt;
}

bool DosTextReader::read_line(std::string& line, std::size_t max_chars) {
  line.clear();
  while (line.size() < max_chars) {
    const std::optional<char> next = next_char();
    if (!next) break;
    line += *next;
    if (*next == '\n') break;
  }
  return !line.empty() || max_chars == 0;
}

std::string DosTextReader::read_all(std::size_t max_bytes) {
  std::string text;
  while (text.size() < max_bytes) {
    const std::optional<char> next = next_char();
    if (!next) break;
    text += *next;
  }
  return text;
}

}  // namespace kemu::platform
