// The choice of backend, made once at start-up.
#include "platform/host_factory.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/headless_host.h"
#include "platform/keys/key_script.h"
#include "platform/window/window_choice.h"

namespace kemu::platform {

namespace {

// Why a mount's directory cannot be used, or empty when it can.
std::string mount_refusal(const std::filesystem::path& directory) {
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0)
    return errno == ENOENT ? "no such directory" : std::strerror(errno);
  return S_ISDIR(status.st_mode) ? std::string() : "not a directory";
}

// The first mount whose directory cannot be used, said with the option that named it.
std::string refused_mount(const HostOptions& options) {
  for (const auto& [drive, directory] : options.mounts) {
    const std::string reason = mount_refusal(directory);
    if (!reason.empty())
      return "--mount=" + std::string(1, drive) + ":" + directory.string() + ": " + reason;
  }
  return {};
}

}  // namespace

HostStart make_host(const HostOptions& options) {
  if (std::string refusal = refused_mount(options); !refusal.empty())
    return {nullptr, std::move(refusal)};
  KeyScript keys = parse_key_script(options.keys_text);
  if (!keys.error.empty()) return {nullptr, "--keys: " + keys.error};
  FilePointer log;
  std::string log_failure;
  if (options.console_log) {
    log.reset(std::fopen(options.console_log->c_str(), "ab"));
    if (!log) log_failure = std::strerror(errno);
  }
  std::unique_ptr<HeadlessHost> host = open_window_host(options, keys.keys, log);
  if (!host) host = std::make_unique<HeadlessHost>(options, std::move(keys.keys), std::move(log));
  if (!log_failure.empty())
    host->output_failures().report(options.console_log->string(), log_failure);
  return {std::move(host), {}};
}

}  // namespace kemu::platform
