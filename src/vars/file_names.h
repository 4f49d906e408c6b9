// Small file-name routines shared by the statements and the run sequence: the default
// script name, and the drive and directory changes of path$ and of every script run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kemu::platform {
class Host;
}

namespace kemu::vars {

// The name with its extension replaced: the last path component is cut before its first
// dot (dots at its very start skipped) and a dot and `extension` are appended. Only the
// last component counts, since directory names on Linux may hold dots.
std::string replace_extension(std::string_view name, std::string_view extension);

// When `path` holds a colon, selects the drive its first character names (a and A are the
// first drive); then changes the current directory to the whole path. Failures change
// nothing and are not reported.
void change_directory_with_drive(platform::Host& host, std::string_view path);

// The current drive and directory as "C:\DIR", to return to after a script; none when the
// working directory lies on no drive. (A DOS path never exceeds 79 characters; Linux paths
// may, and are recorded whole, so that every run ends where it began.)
std::optional<std::string> record_start_directory(platform::Host& host);

// Goes back to the recorded drive and directory; nothing when none was recorded.
void return_to_start_directory(platform::Host& host, const std::optional<std::string>& recorded);

}  // namespace kemu::vars
