// A build without the media libraries (KEMU_MINIMAL) has no window: every run is headless.
#include "platform/window/window_choice.h"

namespace kemu::platform {

std::unique_ptr<HeadlessHost> open_window_host(const HostOptions&, std::vector<TypedKey>&,
                                               FilePointer&) {
  return nullptr;
}

}  // namespace kemu::platform
