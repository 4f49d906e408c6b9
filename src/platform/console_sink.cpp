// Console output on Linux: the log keeps the bytes, the terminal shows them readably.
#include "platform/console_sink.h"

namespace kemu::platform {

namespace {

void write_now(std::FILE* stream, std::string_view bytes) {
  if (bytes.empty()) return;
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

}  // namespace

void ConsoleSink::write(std::string_view bytes) {
  if (log_) write_now(log_.get(), bytes);
  switch (mirror_) {
    case ConsoleMirror::utf8:
      write_now(stdout, to_utf8_.feed(bytes));
      break;
    case ConsoleMirror::sjis:
      write_now(stdout, bytes);
      break;
    case ConsoleMirror::off:
      break;
  }
}

}  // namespace kemu::platform
