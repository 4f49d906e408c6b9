// system and child: running a command line through the command interpreter, and starting a
// program directly with its arguments; both wait until it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/program.h"

namespace kemu::core {
struct Interpreter;
}
namespace kemu::platform {
class Host;
}

namespace kemu::host {

// The working copy of a command text holds 79 characters; a longer text is refused.
constexpr std::size_t max_command_length = 79;
// A program receives at most this many words, its own name included.
constexpr std::size_t max_program_words = 63;

// What system and child keep over a script's run: the lines whose refusal (--safe) was said.
struct ProgramsState {
  std::set<std::uint16_t> refused_lines;
};

// The rest of the line after the keyword, as written: blanks, letter case, quotes and any
// comment text kept.
struct CommandText : core::ArgumentBlock {
  std::string text;
};

int compile_command(core::Interpreter& interpreter, std::uint16_t line_number,
                    std::optional<std::string> text);
// system: runs the command text with the command interpreter and waits for it.
const core::ProgramNode* run_system(core::Interpreter& interpreter);
// child: starts the program the first word names, with all the words as its arguments, and
// waits for it.
const core::ProgramNode* run_child(core::Interpreter& interpreter);

// The words of a command text, cut at runs of blanks and tabs; at most max_program_words.
std::vector<std::string> split_words(std::string_view text);

// The names a program name is tried as, in order: a name ending in ".exe" or ".com" as it
// stands, then without that extension; a name without an extension as it stands, then with
// ".com" and ".exe"; any other name as it stands.
std::vector<std::string> program_name_candidates(std::string_view name);

// The host path of the program `name` names: each candidate through the DOS name mapper,
// then, for a name without a drive or directory part, each candidate in every directory of
// PATH (separated by ":"; an empty entry is the current directory). Nullopt when none is an
// executable file.
std::optional<std::string> find_program(platform::Host& host, std::string_view name);

}  // namespace kemu::host
