// Starting the programs a script runs (DOS program execution with wait): finding a program
// file on the host and running it while the interpreter waits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kemu::platform {

// True for a regular file that may be executed.
bool is_program_file(const std::filesystem::path& path);

// When a started program is stopped before it ends by itself.
struct ProgramWatch {
  // Asked before the wait and after every signal that interrupts it: true stops the program.
  std::function<bool()> stop_requested;
  // How long the program may run (monotonic time) before it is stopped; none: no limit.
  std::optional<std::int64_t> time_limit_us;
  // Called once, at the moment a stop begins, before the program is ended.
  std::function<void()> on_stop;
};

// How long a stopped program has after SIGTERM before SIGKILL ends it.
inline constexpr std::int64_t program_grace_us = 2'000'000;

// Starts `program` with `arguments` (the first is the program's own name) and this process's
// environment, without a shell, and waits until it ends. The program inherits standard input,
// output and error and the shared variable service's descriptor, and no other descriptor:
// every other one is made close-on-exec first. It runs in a process group of its own; when
// this process is in the foreground of its controlling terminal, the program's group is made
// the foreground meanwhile, and the terminal comes back afterwards. Until it ends this
// process ignores SIGINT, so a Ctrl-C typed in the terminal reaches the program alone (it
// starts with SIGINT at its default action) and is no Ctrl-Break for the interpreter.
// Buffered output is flushed first, so the program's output follows the interpreter's.
// When `watch` stops it, its group gets SIGTERM, and SIGKILL after program_grace_us. The
// exit status, or nullopt when the program could not be started, was ended by a signal or
// was stopped.
std::optional<int> run_program_and_wait(const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments,
                                        const ProgramWatch& watch = {});

}  // namespace kemu::platform
