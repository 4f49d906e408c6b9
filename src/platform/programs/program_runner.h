// Starting programs: the one interface through which the host finds program files and runs
// them, the Linux runner behind it, and the table of built-in programs beside it
// (built_in_programs.h) for the programs that can run inside the interpreter.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/programs/programs.h"

namespace kemu::platform {

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // True for a file this runner can start.
  virtual bool is_program_file(const std::filesystem::path& path) = 0;
  // Starts `program` with `arguments` (its own name first) and waits until it ends or `watch`
  // stops it. The exit status, or nullopt when it could not be started or did not exit.
  virtual std::optional<int> run_and_wait(const std::filesystem::path& program,
                                          const std::vector<std::string>& arguments,
                                          const ProgramWatch& watch) = 0;
};

// The Linux runner: executable regular files, started with posix_spawn as
// run_program_and_wait says.
class LinuxProgramRunner final : public ProgramRunner {
 public:
  bool is_program_file(const std::filesystem::path& path) override {
    return platform::is_program_file(path);
  }
  std::optional<int> run_and_wait(const std::filesystem::path& program,
                                  const std::vector<std::string>& arguments,
                                  const ProgramWatch& watch) override {
    return run_program_and_wait(program, arguments, watch);
  }
};

}  // namespace kemu::platform
