// The error reporter and its table of messages.
#include "core/errors.h"

#include <charconv>
#include <new>
#include <utility>

#include "platform/host.h"

namespace kemu::core {

namespace {

// Turns error codes into fixed messages and reports a script's errors by two routes. The console
// route writes a location and a message through the host and returns -1, so that a compile routine
// can fail with the same call. A rejected line also leaves a Rejection, which take_rejection hands
// over and resets. The other route, note_fault and tell, builds a Fault for the listener or
// standard error. Both routes use the stored script name, so set_script_name has to come first.
struct ErrorText {
  std::uint16_t code;
  std::string_view message;
};

// "IF文の条件式が異常です." and "無効な値が指定されています." are kept as their Shift-JIS bytes.
constexpr ErrorText error_texts[] = {
    {0x01,  "cannot open file."                                                                  },
    {0x02,  "not enough memory for program."                                                     },
    {0x04,  "not enough memory for system variable."                                             },
    {0x11,  "syntax error."                                                                      },
    {0x101, "runtime error."                                                                     },
    {0x102, "cannot find label."                                                                 },
    {0x103, "IF\x95\xb6\x82\xcc\x8f\xf0\x8c\x8f\x8e\xae\x82\xaa\x88\xd9\x8f\xed\x82\xc5\x82\xb7."},
    {0x104, "It is not a KEMU's variable file."                                                  },
    {0x105,
     "\x96\xb3\x8c\xf8\x82\xc8\x92\x6c\x82\xaa\x8e\x77\x92\xe8\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82"
     "\xdc\x82\xb7."                                                                             },
    {0x106, "NEXT without FOR."                                                                  },
    {0x107, "Stack over flow."                                                                   },
};

}  // namespace

std::string_view error_message(std::uint16_t code) {
  for (const ErrorText& text : error_texts) {
    // A code outside the table falls through to an empty view, and report_code then writes only
    // the line end.
    if (text.code == code) return text.message;
  }
  return {};
}

void ErrorReporter::set_script_name(std::string_view name) {
  try {
    script_name_ = name;
  } catch (const std::bad_alloc&) {
    script_name_ = "(NULL)";
  }
}

// Written in pieces that need no memory, so that a report of exhausted memory gets through.
void ErrorReporter::report_location(std::uint16_t line_number) {
  // A 16-bit number has at most five digits (65535), so the conversion cannot run out of room. It
  // writes no terminating zero, hence the explicit length below.
  char number[8];
  const auto end = std::to_chars(number, number + sizeof number, line_number).ptr;
  host_.console_write("\r\n");
  host_.console_write(script_name_);
  host_.console_write(" ");
  host_.console_write(std::string_view(number, static_cast<std::size_t>(end - number)));
  host_.console_write(":");
}

int ErrorReporter::report_code(std::uint16_t code) {
  host_.console_write(error_message(code));
  host_.console_write("\r\n");
  return -1;
}

std::string diagnostic_line(const Fault& fault) {
  std::string line = "kemu: ";
  line.append(fault.script).append(":");
  if (fault.line != 0) line.append(std::to_string(fault.line)).append(":");
  return line.append(" ").append(fault.message).append("\n");
}

int ErrorReporter::report_no_memory(std::uint16_t line_number) {
  rejection_ = Rejection{ErrorCode::no_memory_for_program, {}};
  report_location(line_number);
  return report_code(ErrorCode::no_memory_for_program);
}

int ErrorReporter::report_syntax_error(std::uint16_t line_number) {
  rejection_ = Rejection{};
  report_location(line_number);
  return report_code(ErrorCode::syntax_error);
}

// The shorter overload runs first because it replaces the whole rejection, which would wipe a
// detail stored earlier. If copying the detail fails, the syntax error still stands, only without
// its detail.
int ErrorReporter::report_syntax_error(std::uint16_t line_number, std::string_view detail) {
  report_syntax_error(line_number);
  try {
    rejection_.detail = detail;
  } catch (const std::bad_alloc&) {
    rejection_.detail.clear();
  }
  return -1;
}

Rejection ErrorReporter::take_rejection() {
  return std::exchange(rejection_, Rejection{});
}

void ErrorReporter::note_fault(std::uint16_t line_number, std::string_view message) {
  ++fault_count_;
  // The place is copied, so it still names the faulty script after set_script_name changes the
  // name.
  last_fault_place_ = script_name_;
  if (line_number != 0) {
    last_fault_place_ += ':';
    last_fault_place_ += std::to_string(line_number);
  }
  tell(line_number, message);
}

void ErrorReporter::tell(std::uint16_t line_number, std::string_view message) {
  // The fault only views the script name and message, so a listener that keeps them must copy the
  // text.
  const Fault fault{script_name_, line_number, message};
  if (listener_)
    listener_(fault);
  else
    host_.standard_error(diagnostic_line(fault));
}

int ErrorReporter::report_missing_label(std::string_view name) {
  host_.console_write(name);
  host_.console_write(" <---");
  return report_code(ErrorCode::cannot_find_label);
}

}  // namespace kemu::core
