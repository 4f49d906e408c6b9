// Small file-name routines shared by the statements and the run sequence.
#pragma once

#include <string>
#include <string_view>

namespace kemu::vars {

// The name with its extension replaced: the last path component is cut before its first
// dot (dots at its very start skipped) and a dot and `extension` are appended. Only the
// last component counts, since directory names on Linux may hold dots.
std::string replace_extension(std::string_view name, std::string_view extension);

}  // namespace kemu::vars
