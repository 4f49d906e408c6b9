// Picks the backend for the host options: the window when a display opens and --headless is
// not given, else the headless host.
#pragma once

#include <memory>
#include <string>

#include "platform/headless_host.h"
#include "platform/options/host_options.h"

namespace kemu::platform {

// Parses the key script of the options and opens the console log; the error text is empty
// on success. A console log that cannot be opened is an output failure, not an error.
struct HostStart {
  std::unique_ptr<HeadlessHost> host;
  std::string error;
};
HostStart make_host(const HostOptions& options);

}  // namespace kemu::platform
