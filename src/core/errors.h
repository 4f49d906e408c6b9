// The error reporter: a location prefix naming script and line, then a fixed message
// chosen by an error code, then a line end, all on the console.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kemu::platform {
class Host;
}

namespace kemu::core {

enum class ErrorCode : std::uint16_t {
  cannot_open_file = 0x01,
  no_memory_for_program = 0x02,
  no_memory_for_system_variable = 0x04,
  syntax_error = 0x11,
  runtime_error = 0x101,
  cannot_find_label = 0x102,
  bad_if_condition = 0x103,
  not_a_variable_file = 0x104,
  invalid_value = 0x105,
  next_without_for = 0x106,
  stack_overflow = 0x107,
};

// The message of a code ("" for a code outside the table); the two Japanese ones are
// Shift-JIS bytes.
std::string_view error_message(std::uint16_t code);

// One fault of a script, for the diagnostics: its line (0 when it has none) and an English
// message.
struct Fault {
  std::string_view script;
  std::uint16_t line;
  std::string_view message;
};
using FaultListener = std::function<void(const Fault&)>;

// "kemu: FILE:LINE: MESSAGE" and a line end; no "LINE:" for a fault without a line.
std::string diagnostic_line(const Fault& fault);

// What the compile routine said when it rejected its line.
struct Rejection {
  ErrorCode code = ErrorCode::syntax_error;
  // The English detail about the argument text; empty when the routine gave none.
  std::string detail;
};

class ErrorReporter {
 public:
  explicit ErrorReporter(platform::Host& host) : host_(host) {}

  // The name of the script being compiled or run, as it stood on the command line; "(NULL)"
  // when no memory is left for a copy.
  void set_script_name(std::string_view name);
  const std::string& script_name() const { return script_name_; }

  // "\r\n<script> <line>:" and nothing else.
  void report_location(std::uint16_t line_number);
  // The code's message and "\r\n"; returns -1 so that a routine can report and fail at once.
  int report_code(std::uint16_t code);
  int report_code(ErrorCode code) { return report_code(static_cast<std::uint16_t>(code)); }
  int report_no_memory(std::uint16_t line_number);
  int report_syntax_error(std::uint16_t line_number);
  // The same, keeping an English detail (fault_reasons.h) for the diagnostic.
  int report_syntax_error(std::uint16_t line_number, std::string_view detail);
  // What the last rejected line left; the next rejection starts afresh.
  Rejection take_rejection();
  // The target as stored, " <---" and "cannot find label."; the caller wrote the location.
  int report_missing_label(std::string_view name);

  // A fault of the script, told once in English beside the console message: to the listener
  // when one is set, else as a diagnostic line on standard error. Counted for the exit status.
  void note_fault(std::uint16_t line_number, std::string_view message);
  // A line in the same form about the run that is no fault, neither counted nor kept.
  void tell(std::uint16_t line_number, std::string_view message);
  void set_fault_listener(FaultListener listener) { listener_ = std::move(listener); }
  // Something about a line that compiles but may not do what its author meant (a name cut to
  // its stored length): told only to the notice listener, which the script check sets.
  void note_notice(std::uint16_t line_number, std::string_view message) {
    if (notice_listener_) notice_listener_(Fault{script_name_, line_number, message});
  }
  void set_notice_listener(FaultListener listener) { notice_listener_ = std::move(listener); }
  std::size_t fault_count() const { return fault_count_; }
  // Where the latest fault was: "NAME:LINE", or "NAME" for one without a line; empty while
  // there was none.
  const std::string& last_fault_place() const { return last_fault_place_; }

 private:
  platform::Host& host_;
  std::string script_name_;
  Rejection rejection_;
  FaultListener listener_;
  FaultListener notice_listener_;
  std::size_t fault_count_ = 0;
  std::string last_fault_place_;
};

}  // namespace kemu::core
