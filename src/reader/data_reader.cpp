// The data bank reader: command line, attaching to the interpreter, loading the data file
// and the two number collectors.
#include "reader/data_reader.h"

#include <charconv>
#include <cstdio>
#include <new>
#include <optional>

#include "platform/files/dos_names.h"
#include "platform/files/dos_text.h"
#include "vars/shared_service.h"
#include "vars/variable_store.h"

namespace kemu::reader {

namespace {

constexpr std::size_t max_decimal_digits = 5;
constexpr std::size_t max_hex_digits = 4;
constexpr std::int32_t max_decimal_magnitude = 32767;

// The usage; the Japanese lines are Shift-JIS (hexadecimal mode, decimal mode, the name of
// the data file).
constexpr std::string_view usage_lines[] = {
    "ZORVA.EXE Ver.1.03.00 - Linux edition\n",
    " Data base reader for KEMU Ver.0.12\n",
    "\n",
    "USAGE:ZORVA.EXE [-sw] filename\n",
    "\n",
    "sw : H   = 16\x90i\x90\x94\x83\x82\x81[\x83h\n",
    "    \x82\xC8\x82\xB5 = 10\x90i\x90\x94\x83\x82\x81[\x83h\n",
    "\n",
    "filename = \x83"
    "f\x81[\x83^\x83t\x83@\x83"
    "C\x83\x8B\x96\xBC\n",
};

bool is_decimal_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_hex_digit(char c) {
  return is_decimal_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Collects numbers byte by byte and stores each one finished; answers false to stop.
class NumberCollector {
 public:
  NumberCollector(bool hexadecimal, std::int16_t max, vars::VariableStore& variables,
                  const Output& output)
      : hexadecimal_(hexadecimal), max_(max), variables_(variables), output_(output) {}

  bool collect(char c) { return hexadecimal_ ? collect_hex(c) : collect_decimal(c); }
  // Stores the number still being collected, if there is one.
  void finish() {
    if (!buffer_.empty()) store_value();
  }

 private:
  // A sign ends what is collected and starts a new number; it is no digit of it.
  bool collect_decimal(char c) {
    if (c == '+' || c == '-') {
      if (!buffer_.empty() && !store_value()) return false;
      buffer_ = c;
      return true;
    }
    if (is_decimal_digit(c)) {
      buffer_ += c;
      ++digits_;
      return digits_ == max_decimal_digits ? store_value() : true;
    }
    return buffer_.empty() || store_value();
  }

  bool collect_hex(char c) {
    if (is_hex_digit(c)) {
      buffer_ += c;
      return buffer_.size() == max_hex_digits ? store_value() : true;
    }
    return buffer_.empty() || store_value();
  }

  // A lone sign reads as 0; a refused store (beyond the interpreter's block) counts all
  // the same.
  bool store_value() {
    const std::string text = std::move(buffer_);
    buffer_.clear();
    digits_ = 0;
    const std::int32_t value = number_value(text);
    if (!hexadecimal_ && (value < -max_decimal_magnitude || value > max_decimal_magnitude)) {
      output_("Out of range. #" + std::to_string(element_index_) + ":" + text + "\n");
      return false;
    }
    variables_.set_numeric(static_cast<std::int16_t>(vars::letter_variable_count + element_index_),
                           value);
    ++element_index_;
    return element_index_ < max_;
  }

  std::int32_t number_value(std::string_view text) const {
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
    std::int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value, hexadecimal_ ? 16 : 10);
    return negative ? -value : value;
  }

  bool hexadecimal_;
  std::int16_t max_;
  vars::VariableStore& variables_;
  const Output& output_;
  std::string buffer_;
  std::size_t digits_ = 0;
  std::int16_t element_index_ = 0;
};

struct Options {
  std::uint16_t mode_flags = decimal_mode;
  std::optional<std::string> file_name;
  bool usage = false;
};

// "-x" is a switch whatever its length, "/x" as kemu takes it: an argument beginning with
// "/" that is longer than two characters is a name (an absolute path).
bool is_switch(std::string_view argument) {
  return argument.starts_with('-') || (argument.starts_with('/') && argument.size() <= 2);
}

// Stops at "?", which ends the program at once.
Options walk_arguments(std::span<const std::string> arguments) {
  Options options;
  for (const std::string& argument : arguments) {
    if (!is_switch(argument)) {
      options.file_name = argument;
      continue;
    }
    const char letter = argument.size() > 1 ? argument[1] : '\0';
    if (letter == '?') {
      options.usage = true;
      return options;
    }
    if (letter == 'H' || letter == 'h')
      options.mode_flags = (options.mode_flags & ~decimal_mode) | hexadecimal_mode;
    if (letter == 'D' || letter == 'd') options.mode_flags |= debug_mode;
  }
  return options;
}

void print_usage(const Output& output) {
  for (std::string_view line : usage_lines)
    output(line);
}

void print_modes(std::uint16_t mode_flags, const Output& output) {
  char mode[16];
  std::snprintf(mode, sizeof mode, "mode=%04X\n", static_cast<unsigned>(mode_flags));
  output(mode);
  if (mode_flags & debug_mode) output("debug\n");
  if (mode_flags & decimal_mode) output("Decimal mode\n");
  if (mode_flags & hexadecimal_mode) output("Hexadecimal mode\n");
}

// The whole data file in DOS text mode, or nullopt after the failure's message.
std::optional<std::string> load_data_file(const std::string& name,
                                          const platform::DosFileSystem& files,
                                          const Output& output) {
  const std::vector<platform::FoundFile> found = files.find_files(name);
  if (found.empty()) {
    output("cannot find file ---> " + name + "\n");
    return std::nullopt;
  }
  const std::uint32_t size = found.front().size;
  if (size > max_data_size) {
    output("file size too large ---> " + name + "\n");
    return std::nullopt;
  }
  const platform::FilePointer file = files.open(name, platform::FileMode::read_binary);
  if (!file) {
    output("cannot open file ---> " + name + "\n");
    return std::nullopt;
  }
  try {
    platform::DosTextReader reader(file.get());
    return reader.read_all(size);
  } catch (const std::bad_alloc&) {
    output("not enough memory.\n");
    return std::nullopt;
  }
}

// 0 once the data was parsed; -1 without an interpreter or without the data.
int run_with(const std::string& name, std::uint16_t mode_flags,
             const platform::DosFileSystem& files, platform::SharedChannels& channels,
             const Output& output) {
  vars::SharedServiceClient service(channels);
  if (static_cast<std::int16_t>(service.find_service()) < min_service_version) return -1;
  vars::VariableStore variables;
  service.attach_numeric_variables(variables);
  const std::optional<std::string> data = load_data_file(name, files, output);
  if (!data) return -1;
  parse_data(*data, mode_flags & hexadecimal_mode, service.read_numeric_count(), variables, output);
  return 0;
}

}  // namespace

void parse_data(std::string_view data, bool hexadecimal, std::int16_t max,
                vars::VariableStore& variables, const Output& output) {
  NumberCollector collector(hexadecimal, max, variables, output);
  bool in_comment = false;
  for (const char c : data) {
    if (in_comment) {
      in_comment = c != '\n';
      continue;
    }
    if (!collector.collect(c)) return;
    in_comment = c == ';';
  }
  collector.finish();
}

int run_reader(std::span<const std::string> arguments, const platform::DosFileSystem& files,
               platform::SharedChannels& channels, const Output& output) {
  const Options options = walk_arguments(arguments);
  if (options.usage) {
    print_usage(output);
    return exit_failure;
  }
  if (options.mode_flags & debug_mode) print_modes(options.mode_flags, output);
  if (!options.file_name) {
    print_usage(output);
    return exit_failure;
  }
  return run_with(*options.file_name, options.mode_flags, files, channels, output) == 0
             ? 0
             : exit_failure;
}

}  // namespace kemu::reader
