// system and child. The palmtop's rules live here (the command interpreter and its switch,
// the words, the search order); the host layer finds files and starts the program.
#include "host/programs.h"

#include <algorithm>
#include <cstdlib>

#include "core/fault_reasons.h"
#include "core/interpreter.h"
#include "platform/host.h"
#include "platform/programs/built_in_programs.h"

namespace kemu::host {

namespace {

// The Linux form of the DOS switch character and "C".
constexpr char shell_command_switch[] = "-c";
constexpr char default_shell[] = "/bin/sh";

bool is_word_separator(char c) {
  return c == ' ' || c == '\t';
}

bool has_directory_part(std::string_view name) {
  return name.find_first_of(":\\/") != std::string_view::npos;
}

char small_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The extension of the last component (from its last dot, which may not be its first
// character), dot included, in small letters; empty when none.
std::string lowercase_extension(std::string_view name) {
  const std::size_t component = name.find_last_of(":\\/");
  const std::size_t start = component == std::string_view::npos ? 0 : component + 1;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot <= start) return {};
  std::string extension(name.substr(dot));
  std::transform(extension.begin(), extension.end(), extension.begin(), small_ascii);
  return extension;
}

std::vector<std::string> path_directories() {
  std::vector<std::string> directories;
  const char* path = std::getenv("PATH");
  if (!path) return directories;
  const std::string_view text(path);
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find(':', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view directory = text.substr(start, end - start);
    directories.emplace_back(directory.empty() ? "." : directory);
    start = end + 1;
  }
  return directories;
}

const std::string& command_text(core::Interpreter& interpreter) {
  return core::arguments_of<CommandText>(*interpreter.current_node).text;
}

// The program COMSPEC names, found as child finds a program; /bin/sh when it is not set.
std::optional<std::string> command_interpreter(platform::Host& host, std::string& own_name) {
  const char* comspec = std::getenv("COMSPEC");
  own_name = comspec ? comspec : default_shell;
  if (!comspec) return own_name;
  return find_program(host, own_name);
}

// Under --safe the statement runs nothing: that is said on standard error once per line of
// the script and run, and the script goes on as after a failed start. No fault: the exit
// status stays as it is.
void refuse(core::Interpreter& interpreter, std::string_view keyword) {
  const std::uint16_t line = interpreter.current_line();
  if (!interpreter.programs.refused_lines.insert(line).second) return;
  const std::string message = std::string(keyword) + " is refused under --safe";
  interpreter.host.standard_error(
      core::diagnostic_line({interpreter.errors.script_name(), line, message}));
}

// A built-in program, where the host lets one serve, else the program file the first word
// names (none under --safe).
void start_program(core::Interpreter& interpreter, const std::vector<std::string>& words) {
  platform::Host& host = interpreter.host;
  if (host.built_in_programs_serve()) {
    if (const platform::BuiltInProgram* built_in = platform::find_built_in_program(words[0])) {
      host.run_built_in(*built_in, words);
      return;
    }
  }
  if (host.programs_refused()) {
    refuse(interpreter, "child");
    return;
  }
  if (const std::optional<std::string> program = find_program(host, words[0]))
    host.run_program(*program, words);
}

}  // namespace

// The text is kept whole; one longer than the working copy holds is refused.
int compile_command(core::Interpreter& interpreter, std::uint16_t line_number,
                    std::optional<std::string> text) {
  if (!text) return interpreter.errors.report_syntax_error(line_number);
  if (text->size() > max_command_length) {
    return interpreter.errors.report_syntax_error(
        line_number, core::reason::too_long(text->size(), max_command_length));
  }
  auto block = std::make_unique<CommandText>();
  block->text = std::move(*text);
  interpreter.program.set_tail_arguments(std::move(block));
  return 0;
}

// An empty text leaves out the switch: the command interpreter then runs interactively
// until the user leaves it. A command interpreter that cannot be started is passed over.
const core::ProgramNode* run_system(core::Interpreter& interpreter) {
  if (interpreter.host.programs_refused()) {
    refuse(interpreter, "system");
    return interpreter.current_node->next;
  }
  const std::string& text = command_text(interpreter);
  std::string own_name;
  if (const std::optional<std::string> shell = command_interpreter(interpreter.host, own_name)) {
    std::vector<std::string> arguments{own_name};
    if (!text.empty()) arguments.insert(arguments.end(), {shell_command_switch, text});
    interpreter.host.run_program(*shell, arguments);
  }
  return interpreter.current_node->next;
}

// No shell sees the words; a program that cannot be found or started is passed over.
const core::ProgramNode* run_child(core::Interpreter& interpreter) {
  const std::vector<std::string> words = split_words(command_text(interpreter));
  if (!words.empty()) start_program(interpreter, words);
  return interpreter.current_node->next;
}

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (words.size() < max_program_words) {
    while (pos < text.size() && is_word_separator(text[pos]))
      ++pos;
    if (pos == text.size()) break;
    const std::size_t start = pos;
    while (pos < text.size() && !is_word_separator(text[pos]))
      ++pos;
    words.emplace_back(text.substr(start, pos - start));
  }
  return words;
}

std::vector<std::string> program_name_candidates(std::string_view name) {
  const std::string extension = lowercase_extension(name);
  const std::string whole(name);
  if (extension == ".exe" || extension == ".com")
    return {whole, whole.substr(0, whole.size() - extension.size())};
  if (extension.empty()) return {whole, whole + ".com", whole + ".exe"};
  return {whole};
}

std::optional<std::string> find_program(platform::Host& host, std::string_view name) {
  const std::vector<std::string> candidates = program_name_candidates(name);
  for (const std::string& candidate : candidates) {
    if (auto program = host.find_program(candidate)) return program;
  }
  if (has_directory_part(name)) return std::nullopt;
  for (const std::string& directory : path_directories()) {
    for (const std::string& candidate : candidates) {
      if (auto program = host.find_program_in(directory, candidate)) return program;
    }
  }
  return std::nullopt;
}

}  // namespace kemu::host
