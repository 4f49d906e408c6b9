// The variable-file library. Writing goes through the host's whole-file replacement, so a
// failed write never leaves a truncated file behind.
#include "varfile/variable_file.h"

#include <cstdio>
#include <string>

#include "platform/host.h"
#include "vars/library_error.h"
#include "vars/variable_store.h"

namespace kemu::varfile {

namespace {

using vars::LibraryError;

// Gives -1 so that a caller can record the code and leave in one return statement.
std::int16_t fail(vars::VariableStore& variables, LibraryError code) {
  variables.library_error = static_cast<std::uint16_t>(code);
  return -1;
}

// Meant for failures only: replaced would fall into the default and be reported as a write error,
// so the caller tests for it first.
LibraryError error_for(platform::ReplaceOutcome outcome) {
  switch (outcome) {
    case platform::ReplaceOutcome::refused:
      return LibraryError::not_a_variable_file;
    case platform::ReplaceOutcome::cannot_create:
      return LibraryError::cannot_open_variable_file;
    default:
      return LibraryError::cannot_write_variable_file;
  }
}

// The magic and the words of variables first..last, low byte first.
std::string variable_file_bytes(const vars::VariableStore& variables, std::int16_t first,
                                std::int16_t last) {
  std::string bytes(variable_file_magic);
  // The 32-bit counter can step past a last of 32767, where a 16-bit one could not end the loop.
  for (std::int32_t index = first; index <= last; ++index) {
    // Unsigned, so that the shift brings in no sign bits: -2 becomes 0xFFFE and is written as FE
    // FF.
    const auto word =
        static_cast<std::uint16_t>(variables.get_numeric(static_cast<std::int16_t>(index)));
    bytes += static_cast<char>(word & 0xFF);
    bytes += static_cast<char>(word >> 8);
  }
  return bytes;
}

}  // namespace

std::int16_t check_variable_file(platform::Host& host, std::string_view name) {
  const platform::FilePointer file = host.open_file(name, platform::FileMode::read_binary);
  if (!file) return 0;
  const int first = std::fgetc(file.get());
  const int second = first == EOF ? EOF : std::fgetc(file.get());
  // An empty file and a file of one byte both end here, since the second read is skipped once the
  // first has failed.
  if (second == EOF) return -1;
  return first == variable_file_magic[0] && second == variable_file_magic[1] ? 1 : -1;
}

std::int16_t write_variable_file(platform::Host& host, vars::VariableStore& variables,
                                 std::string_view name, std::int16_t first, std::int16_t last) {
  // Only -1 refuses the write. A result of 0 goes on, because a file that does not exist yet must
  // be creatable.
  if (check_variable_file(host, name) == -1)
    return fail(variables, LibraryError::not_a_variable_file);
  const platform::ReplaceOutcome outcome =
      host.replace_file(name, variable_file_bytes(variables, first, last), variable_file_magic);
  if (outcome != platform::ReplaceOutcome::replaced) return fail(variables, error_for(outcome));
  return 0;
}

std::int16_t read_variable_file(platform::Host& host, vars::VariableStore& variables,
                                std::string_view name, std::int16_t first, std::int16_t last) {
  const std::int16_t kind = check_variable_file(host, name);
  if (kind == -1) return fail(variables, LibraryError::not_a_variable_file);
  if (kind == 0) return fail(variables, LibraryError::cannot_open_variable_file);
  const platform::FilePointer file = host.open_file(name, platform::FileMode::read_binary);
  // The check used its own handle, so this second opening can still fail.
  if (!file) return fail(variables, LibraryError::cannot_open_variable_file);
  // Skips the two magic bytes, which have already been compared.
  std::fgetc(file.get());
  std::fgetc(file.get());
  // The file does not record which letters were saved. Words saved from c to e and restored from a
  // onwards land in a, b and c.
  for (std::int32_t index = first; index <= last; ++index) {
    const int low = std::fgetc(file.get());
    if (low == EOF) break;
    const int high = std::fgetc(file.get());
    // A lone last byte is dropped. A file of 7 bytes holds the magic, two words and one spare
    // byte, so only two variables change.
    if (high == EOF) break;
    // FE FF gives 255 * 256 + 254 = 65534, whose low 16 bits are -2 again.
    variables.set_numeric(static_cast<std::int16_t>(index), high * 256 + low);
  }
  // A file shorter than the range still counts as success, and the remaining variables keep their
  // values.
  return 0;
}

}  // namespace kemu::varfile
