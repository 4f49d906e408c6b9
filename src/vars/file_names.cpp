// Small file-name routines shared by the statements and the run sequence.
#include "vars/file_names.h"

namespace kemu::vars {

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

}  // namespace kemu::vars
