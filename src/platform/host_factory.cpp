// The choice of backend, made once at start-up.
#include "platform/host_factory.h"

#include <cerrno>
#include <cstring>

#include "platform/headless_host.h"
#include "platform/keys/key_script.h"
#include "platform/window/window_host.h"

namespace kemu::platform {

HostStart make_host(const HostOptions& options) {
  KeyScript keys = parse_key_script(options.keys_text);
  if (!keys.error.empty()) return {nullptr, "--keys: " + keys.error};
  FilePointer log;
  std::string log_failure;
  if (options.console_log) {
    log.reset(std::fopen(options.console_log->c_str(), "ab"));
    if (!log) log_failure = std::strerror(errno);
  }
  std::unique_ptr<HeadlessHost> host;
  if (std::unique_ptr<SdlWindow> window = open_window_if_wanted(options))
    host = std::make_unique<WindowHost>(options, std::move(keys.keys), std::move(log),
                                        std::move(window));
  else
    host = std::make_unique<HeadlessHost>(options, std::move(keys.keys), std::move(log));
  if (!log_failure.empty())
    host->output_failures().report(options.console_log->string(), log_failure);
  return {std::move(host), {}};
}

}  // namespace kemu::platform
