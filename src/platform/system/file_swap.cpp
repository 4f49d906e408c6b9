// The file moves of a safe replacement on Linux: renameat2 with RENAME_NOREPLACE and
// RENAME_EXCHANGE.
#include "platform/system/file_swap.h"

#include <fcntl.h>

#include <cstdio>

namespace kemu::platform {

bool move_without_replacing(const char* from, const char* to) {
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0;
}

bool exchange_files(const char* from, const char* to) {
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0;
}

}  // namespace kemu::platform
