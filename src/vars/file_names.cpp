// Small file-name routines shared by the statements and the run sequence.
#include "vars/file_names.h"

#include "platform/host.h"

namespace kemu::vars {

namespace {

// The DOS drive number (1 for A:) that a drive character names: a small letter counts
// from 0x60, anything else from 0x40.
int drive_number(char drive) {
  const int code = static_cast<unsigned char>(drive);
  return drive >= 'a' && drive <= 'z' ? code - 0x60 : code - 0x40;
}

}  // namespace

std::string replace_extension(std::string_view name, std::string_view extension) {
  const std::size_t separator = name.find_last_of("/\\");
  const std::size_t component = separator == std::string_view::npos ? 0 : separator + 1;
  const std::size_t first_non_dot = name.find_first_not_of('.', component);
  const std::size_t dot = first_non_dot == std::string_view::npos ? std::string_view::npos
                                                                  : name.find('.', first_non_dot);
  std::string result(name.substr(0, dot));
  result += '.';
  result += extension;
  return result;
}

void change_directory_with_drive(platform::Host& host, std::string_view path) {
  if (path.find(':') != std::string_view::npos) host.select_drive(drive_number(path[0]) - 1);
  host.change_directory(path);
}

std::optional<std::string> record_start_directory(platform::Host& host) {
  return host.current_directory();
}

void return_to_start_directory(platform::Host& host, const std::optional<std::string>& recorded) {
  if (recorded) change_directory_with_drive(host, *recorded);
}

}  // namespace kemu::vars
