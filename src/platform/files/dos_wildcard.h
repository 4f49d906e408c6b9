// DOS wildcard matching of file names, as a directory search applies it.
#pragma once

#include <string_view>

namespace kemu::platform {

// True when Shift-JIS file name `name` matches DOS wildcard `pattern`. Both are split into
// a name part and an extension part at their last dot (no dot: an empty extension), and
// the parts match separately: `*` matches any run of characters, `?` exactly one character,
// or none when only `?`s follow to the end of the part. A double-byte character counts as
// one character; ASCII letters compare without regard to case. So `*` matches only names
// without an extension, while `*.*` matches every name.
bool dos_wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace kemu::platform
