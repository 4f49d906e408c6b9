// Program execution on Linux: posix_spawn into a process group of its own, close-on-exec for
// every inherited descriptor but the service's, SIGINT and the terminal left to the program
// while it runs, and the program's group ended when the wait is stopped.
#include "platform/programs/programs.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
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

// The controlling terminal, when this process is in its foreground; while it lives, the
// started program's group may take the foreground, and it is taken back at the end.
class ForegroundTerminal {
 public:
  ForegroundTerminal() : descriptor_(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (descriptor_ >= 0 && tcgetpgrp(descriptor_) != getpgrp()) {
      close(descriptor_);
      descriptor_ = -1;
    }
  }
  ~ForegroundTerminal() {
    if (descriptor_ < 0) return;
    take_back();
    close(descriptor_);
  }
  ForegroundTerminal(const ForegroundTerminal&) = delete;
  ForegroundTerminal& operator=(const ForegroundTerminal&) = delete;

  std::optional<int> descriptor() const {
    return descriptor_ >= 0 ? std::optional(descriptor_) : std::nullopt;
  }

 private:
  // A process outside the foreground may set it only with SIGTTOU blocked.
  void take_back() const {
    sigset_t background_output;
    sigset_t previous;
    sigemptyset(&background_output);
    sigaddset(&background_output, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &background_output, &previous);
    tcsetpgrp(descriptor_, getpgrp());
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }

  int descriptor_;
};

// The program's start: a process group of its own, the terminal's foreground when given one,
// SIGINT (and SIGPIPE, SIGXFSZ, SIGQUIT) at their default, no signal blocked.
struct SpawnSetup {
  explicit SpawnSetup(std::optional<int> terminal) {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
    if (terminal) posix_spawn_file_actions_addtcsetpgrp_np(&actions, *terminal);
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
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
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

// SIGTERM and SIGHUP blocked for as long as it lives: they are let in only while the wait
// sleeps, so that none comes between a look at the stop request and the sleep.
class TerminationSignalsBlocked {
 public:
  TerminationSignalsBlocked() {
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGTERM);
    sigaddset(&termination, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &termination, &previous_);
  }
  ~TerminationSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  TerminationSignalsBlocked(const TerminationSignalsBlocked&) = delete;
  TerminationSignalsBlocked& operator=(const TerminationSignalsBlocked&) = delete;

  const sigset_t& waiting_mask() const { return previous_; }

 private:
  sigset_t previous_{};
};

using MonotonicClock = std::chrono::steady_clock;

std::optional<int> wait_for(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  return WIFEXITED(status) ? std::optional(WEXITSTATUS(status)) : std::nullopt;
}

enum class WaitEnd { program_ended, deadline, signal };

// Sleeps until the program (its pidfd) ends, `deadline` passes or a signal comes; the
// signals that `mask` lets in (all the current mask does when null) may interrupt. A failed
// wait counts as the end: the caller's waitpid then blocks.
WaitEnd wait_once(int pidfd, std::optional<MonotonicClock::time_point> deadline,
                  const sigset_t* mask) {
  pollfd entry{.fd = pidfd, .events = POLLIN, .revents = 0};
  timespec timeout{};
  if (deadline) {
    const auto left_ns = std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - MonotonicClock::now())
               .count());
    timeout = {.tv_sec = left_ns / 1'000'000'000, .tv_nsec = left_ns % 1'000'000'000};
  }
  const int ready = ppoll(&entry, 1, deadline ? &timeout : nullptr, mask);
  if (ready == 0) return WaitEnd::deadline;
  return ready < 0 && errno == EINTR ? WaitEnd::signal : WaitEnd::program_ended;
}

// True when the program ends by itself, false when the watch stops it first.
bool ends_unstopped(int pidfd, const ProgramWatch& watch, const sigset_t& waiting_mask) {
  std::optional<MonotonicClock::time_point> deadline;
  if (watch.time_limit_us)
    deadline = MonotonicClock::now() + std::chrono::microseconds(*watch.time_limit_us);
  while (!(watch.stop_requested && watch.stop_requested())) {
    const WaitEnd end = wait_once(pidfd, deadline, &waiting_mask);
    if (end == WaitEnd::program_ended) return true;
    if (end == WaitEnd::deadline) return false;
  }
  return false;
}

// SIGTERM to the program's group, and SIGKILL when the program has not ended in the grace.
void end_program_group(pid_t child, int pidfd) {
  kill(-child, SIGTERM);
  const auto deadline = MonotonicClock::now() + std::chrono::microseconds(program_grace_us);
  WaitEnd end = WaitEnd::signal;
  while (end == WaitEnd::signal)
    end = wait_once(pidfd, deadline, nullptr);
  if (end == WaitEnd::deadline) kill(-child, SIGKILL);
}

// A descriptor that becomes readable when the program ends (glibc 2.36 declares pidfd_open
// without C linkage, so the call is made directly).
int open_pidfd(pid_t child) {
  return static_cast<int>(syscall(SYS_pidfd_open, child, 0));
}

std::optional<int> await_program(pid_t child, const ProgramWatch& watch,
                                 const sigset_t& waiting_mask) {
  const int pidfd = open_pidfd(child);
  if (pidfd < 0) return wait_for(child);
  const bool stopped = !ends_unstopped(pidfd, watch, waiting_mask);
  if (stopped) {
    if (watch.on_stop) watch.on_stop();
    end_program_group(child, pidfd);
  }
  close(pidfd);
  const std::optional<int> status = wait_for(child);
  return stopped ? std::nullopt : status;
}

}  // namespace

bool is_program_file(const std::filesystem::path& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

std::optional<int> run_program_and_wait(const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments,
                                        const ProgramWatch& watch) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  keep_only_service_descriptor();
  const ForegroundTerminal terminal;
  const SpawnSetup spawn(terminal.descriptor());
  const InterruptsIgnored interrupts;
  const TerminationSignalsBlocked termination;
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), &spawn.actions, &spawn.attributes, argv.data(),
                  environ) != 0)
    return std::nullopt;
  return await_program(child, watch, termination.waiting_mask());
}

}  // namespace kemu::platform
