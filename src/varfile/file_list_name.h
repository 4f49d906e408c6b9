// The name of entry n (0 for the first) of the file list, for the targets file$(n) of read
// and write: nullopt when there is no such entry.
//
// STUB FOR THE LEAD: the file list is being built on another branch. Until it is merged, the
// list is always empty and every lookup gives no name; on merging, make this the file list's
// own lookup (same contract) and delete file_list_name.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kemu::core {
struct Interpreter;
}

namespace kemu::varfile {

std::optional<std::string> file_list_name(core::Interpreter& interpreter, std::int16_t n);

}  // namespace kemu::varfile
