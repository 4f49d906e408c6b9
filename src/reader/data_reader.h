// ZORVA, the data bank reader: loads the numbers of a plain-text data file into the numeric
// array of the interpreter that started it, reached through the shared variable service.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kemu::platform {
class DosFileSystem;
class SharedChannels;
}  // namespace kemu::platform
namespace kemu::vars {
class VariableStore;
}

namespace kemu::reader {

// mode_flags bits.
constexpr std::uint16_t debug_mode = 1;
constexpr std::uint16_t decimal_mode = 2;
constexpr std::uint16_t hexadecimal_mode = 4;

// A data file holds at most this many bytes.
constexpr std::uint32_t max_data_size = 32767;
// The oldest service version the reader works with.
constexpr std::int16_t min_service_version = 8;
constexpr int exit_failure = 255;

// Where the reader's messages go: standard output, as Shift-JIS bytes.
using Output = std::function<void(std::string_view)>;

// Parses the data and stores its numbers into @(0), @(1), ... of `variables`: decimal (an
// optional sign and up to 5 digits, -32767..32767) or hexadecimal (up to 4 digits). Every
// other byte separates numbers; ";" starts a comment up to the line feed. Parsing stops after
// `max` numbers or at a decimal number out of range, which is reported. A number that the
// data's last byte ends is stored too.
void parse_data(std::string_view data, bool hexadecimal, std::int16_t max,
                vars::VariableStore& variables, const Output& output);

// The whole program: walks the arguments (without the program name), loads the data file
// through `files` into the numeric array of the service that `channels` offers, and gives
// the exit status, 0 or 255.
int run_reader(std::span<const std::string> arguments, const platform::DosFileSystem& files,
               platform::SharedChannels& channels, const Output& output);

}  // namespace kemu::reader
