// A directory held open on Linux: an O_PATH descriptor, named through /proc/self/fd.
#include "platform/system/held_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace kemu::platform {

HeldDirectory::HeldDirectory()
    : descriptor_(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)),
      path_(descriptor_ >= 0 ? "/proc/self/fd/" + std::to_string(descriptor_) : ".") {}

HeldDirectory::~HeldDirectory() {
  if (descriptor_ >= 0) close(descriptor_);
}

}  // namespace kemu::platform
