// The two moves that replacing a file safely needs, each one step of the file system.
// Both leave errno set when they fail; EINVAL, ENOSYS or ENOTSUP say that the file system
// cannot make the move in one step.
#pragma once

namespace kemu::platform {

// Moves `from` to `to` unless something is at `to` (then EEXIST).
bool move_without_replacing(const char* from, const char* to);
// Exchanges the files at `from` and `to`, both of which must exist.
bool exchange_files(const char* from, const char* to);

}  // namespace kemu::platform
