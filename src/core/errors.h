// The error reporter: a location prefix naming script and line, then a fixed message
// chosen by an error code, then a line end, all on the console.
#pragma once

#include <cstdint>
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
  // The target as stored, " <---" and "cannot find label."; the caller wrote the location.
  int report_missing_label(std::string_view name);

 private:
  platform::Host& host_;
  std::string script_name_;
};

}  // namespace kemu::core
