// Console output on Linux: the log keeps the bytes, the terminal shows them readably.
#include "platform/console/console_sink.h"

namespace kemu::platform {

namespace {

constexpr std::string_view mirror_name = "standard output";

// False when the bytes did not all reach the file.
bool write_now(std::FILE* stream, std::string_view bytes) {
  if (bytes.empty()) return true;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  return std::fflush(stream) == 0 && written;
}

}  // namespace

void ConsoleSink::write(std::string_view bytes) {
  write_log(bytes);
  write_mirror(bytes);
}

void ConsoleSink::write_log(std::string_view bytes) {
  if (!log_ || write_now(log_.get(), bytes)) return;
  failures_.report_errno(log_name_);
  log_.reset();
}

void ConsoleSink::write_mirror(std::string_view bytes) {
  bool written = true;
  switch (mirror_) {
    case ConsoleMirror::utf8:
      // ASCII is its own UTF-8; passing it straight needs no memory, so that even a report
      // of exhausted memory is shown.
      if (!to_utf8_.holds_lead_byte() && is_plain_ascii(bytes))
        written = write_now(stdout, bytes);
      else
        written = write_now(stdout, to_utf8_.feed(bytes));
      break;
    case ConsoleMirror::sjis:
      written = write_now(stdout, bytes);
      break;
    case ConsoleMirror::off:
      break;
  }
  if (written) return;
  failures_.report_errno(mirror_name);
  mirror_ = ConsoleMirror::off;
}

}  // namespace kemu::platform
