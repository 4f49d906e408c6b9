// STUB FOR THE LEAD (see file_list_name.h): an empty file list names no entry.
#include "varfile/file_list_name.h"

namespace kemu::varfile {

std::optional<std::string> file_list_name(core::Interpreter&, std::int16_t) {
  return std::nullopt;
}

}  // namespace kemu::varfile
