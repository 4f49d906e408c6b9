// The entry point's walk over the command line and the life of one script run.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kemu::core {

struct Interpreter;

// Walks the switches and script names (the program name excluded): 0, or -1 after the
// usage switch. Arguments from `names_from` on are script names even when they look like
// switches.
int run_entry_point(Interpreter& interpreter, std::span<const std::string> arguments,
                    std::size_t names_from);

// The script names among the arguments: every one that is no switch, and all from
// `names_from` on.
std::vector<std::string> script_names(std::span<const std::string> arguments,
                                      std::size_t names_from);

// Whether the usage switch comes before any script name, so that nothing would run.
bool usage_only(std::span<const std::string> arguments, std::size_t names_from);

// The first script name among the arguments; none when the default script would run.
std::optional<std::string> first_script_name(std::span<const std::string> arguments,
                                             std::size_t names_from);

// Prepares the machine, compiles and runs one script and restores everything: 0 to go
// on with the next name, -1 to stop (Ctrl-Break, or a failed preparation).
int run_script(Interpreter& interpreter, std::string_view file_name);

// Writes the banner and usage to standard output.
void print_usage(Interpreter& interpreter);

}  // namespace kemu::core
