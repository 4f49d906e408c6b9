// Close-on-exec on Linux: close_range marks them all at once; where it cannot (older
// kernels), the list under /proc/self/fd is walked.
#include "platform/system/descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace kemu::platform {

namespace {

void mark_listed_descriptors(int first) {
  DIR* directory = opendir("/proc/self/fd");
  if (!directory) return;
  const int own = dirfd(directory);
  while (const dirent* entry = readdir(directory)) {
    const int descriptor = std::atoi(entry->d_name);
    if (descriptor >= first && descriptor != own) set_close_on_exec(descriptor, true);
  }
  closedir(directory);
}

}  // namespace

void close_on_exec_from(int first) {
  if (close_range(static_cast<unsigned>(first), UINT_MAX, CLOSE_RANGE_CLOEXEC) != 0)
    mark_listed_descriptors(first);
}

void set_close_on_exec(int descriptor, bool close) {
  const int flags = fcntl(descriptor, F_GETFD);
  if (flags < 0) return;
  fcntl(descriptor, F_SETFD, close ? flags | FD_CLOEXEC : flags & ~FD_CLOEXEC);
}

}  // namespace kemu::platform
