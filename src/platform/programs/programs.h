// Starting the programs a script runs (DOS program execution with wait): finding a program
// file on the host and running it while the interpreter waits.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kemu::platform {

// True for a regular file that may be executed.
bool is_program_file(const std::filesystem::path& path);

// Starts `program` with `arguments` (the first is the program's own name) and this process's
// environment, without a shell, and waits until it ends. The program inherits standard input,
// output and error and the shared variable service's descriptor, and no other descriptor:
// every other one is made close-on-exec first. Until it ends this process ignores SIGINT, so
// a Ctrl-C typed in the terminal reaches the program alone (it starts with SIGINT at its
// default action) and is no Ctrl-Break for the interpreter. Buffered output is flushed
// first, so the program's output follows the interpreter's. The exit status, or nullopt
// when the program could not be started or was ended by a signal.
std::optional<int> run_program_and_wait(const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments);

}  // namespace kemu::platform
