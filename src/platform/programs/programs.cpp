// Program execution on Linux: posix_spawn, close-on-exec for every inherited descriptor but
// the service's, and SIGINT left to the program while it runs.
#include "platform/programs/programs.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/shared/shared_channel.h"
#include "platform/system/descriptors.h"

extern char** environ;

namespace kemu::platform {

namespace {

constexpr int first_private_descriptor = 3;  // after standard input, output and error

std::optional<int> service_descriptor() {
  const char* value = std::getenv(shared_service_variable);
  if (!value) return std::nullopt;
  const std::string_view text(value);
  int descriptor = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), descriptor);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return descriptor;
}

void keep_only_service_descriptor() {
  close_on_exec_from(first_private_descriptor);
  if (const std::optional<int> service = service_descriptor()) set_close_on_exec(*service, false);
}

// The program's signal state: SIGINT (and SIGPIPE, SIGXFSZ, SIGQUIT) at their default, none
// blocked.
struct SpawnAttributes {
  SpawnAttributes() {
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  posix_spawnattr_t attributes;
};

// SIGINT ignored for as long as it lives; the previous action comes back afterwards.
class InterruptsIgnored {
 public:
  InterruptsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &previous_);
  }
  ~InterruptsIgnored() { sigaction(SIGINT, &previous_, nullptr); }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

 private:
  struct sigaction previous_ {};
};

std::optional<int> wait_for(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  return WIFEXITED(status) ? std::optional(WEXITSTATUS(status)) : std::nullopt;
}

}  // namespace

bool is_program_file(const std::filesystem::path& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

std::optional<int> run_program_and_wait(const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  keep_only_service_descriptor();
  const SpawnAttributes spawn;
  const InterruptsIgnored interrupts;
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), nullptr, &spawn.attributes, argv.data(), environ) != 0)
    return std::nullopt;
  return wait_for(child);
}

}  // namespace kemu::platform
