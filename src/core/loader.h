// The script loader and the statement dispatcher: every line of a script becomes a node
// of the program list before anything runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kemu::core {

struct Interpreter;

// A physical line is read in pieces of at most this many characters.
constexpr std::size_t line_piece_size = 255;

// How compiling meets a line that does not compile: a run stops there, as on the palmtop; the
// script check goes on past it and tells each one, with the keyword it may misspell.
enum class CompileMode { run, check };

// Compiles the script into the program list. -1 when the file cannot be opened; 0
// otherwise, also when compiling stopped at a failing line or a Ctrl-Break.
int load_script(Interpreter& interpreter, std::string_view file_name,
                CompileMode mode = CompileMode::run);

// Compiles one line that starts at its first non-blank character; 0, or -1 after the
// error was reported.
int compile_line(Interpreter& interpreter, std::string_view line, std::uint16_t line_number);

// The argument text after the first word of `line` (which ended at `word_end`): absent
// when nothing but the line end follows the character that ended the word.
std::optional<std::string> argument_text(std::string_view line, std::size_t word_end);

}  // namespace kemu::core
