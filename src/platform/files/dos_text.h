// DOS text-mode reading over a file opened in binary mode: carriage returns are dropped and
// a Ctrl-Z byte ends the file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

namespace kemu::platform {

class DosTextReader {
 public:
  // Reads from `file` (opened "rb"), which stays the caller's and must outlive the reader.
  explicit DosTextReader(std::FILE* file) : file_(file) {}

  // As C fgets with a buffer of max_chars + 1: `line` gets up to max_chars characters,
  // stopping after a newline, which is kept. Returns false only at the end of the file with
  // nothing read. A max_chars of 0 reads nothing and returns true, as fgets does with a
  // one-byte buffer.
  bool read_line(std::string& line, std::size_t max_chars);

  // The rest of the text, at most max_bytes bytes of it after translation.
  std::string read_all(std::size_t max_bytes);

 private:
  // The next character of the text, or nullopt once the file has ended.
  std::optional<char> next_char();

  std::FILE* file_;
  bool ended_ = false;
};

}  // namespace kemu::platform
