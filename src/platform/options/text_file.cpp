// Reading a short text file that the command line names.
#include "platform/options/text_file.h"

#include <fstream>

namespace kemu::platform {

// Reads in 64 KiB chunks until the end or the limit; a failure returns empty text and its reason.
TextFile read_text_file(const std::filesystem::path& path, std::uintmax_t largest_mib) {
  std::error_code error;
  // With the error code, a failed lookup counts as no directory and falls through to the open.
  if (std::filesystem::is_directory(path, error)) return {{}, "it is a directory"};
  std::ifstream file(path, std::ios::binary);
  if (!file) return {{}, "it cannot be opened"};
  std::string text;
  char chunk[64 * 1024];
  // The last, partial chunk fails the read but still has a count.
  while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(file.gcount()));
    if (text.size() > largest_mib * 1024 * 1024)
      return {{}, "it is larger than " + std::to_string(largest_mib) + " MiB"};
  }
  // Reaching the end sets eof and fail, not bad.
  if (file.bad()) return {{}, "it cannot be read"};
  return {std::move(text), {}};
}

}  // namespace kemu::platform
