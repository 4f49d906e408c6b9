// The backend factory's one door to the window, free of SDL's headers, so that a build
// without SDL leaves the window out and keeps the factory.
#pragma once

#include <memory>
#include <vector>

#include "platform/headless_host.h"
#include "platform/keys/key_script.h"
#include "platform/options/host_options.h"

namespace kemu::platform {

// The window backend, when the options want a window and one opens (without a display,
// says so once on standard error); null otherwise, with the keys and the log left as they
// were.
std::unique_ptr<HeadlessHost> open_window_host(const HostOptions& options,
                                               std::vector<TypedKey>& typed_keys,
                                               FilePointer& console_log);

}  // namespace kemu::platform
