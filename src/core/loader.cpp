// The script loader and the statement dispatcher.
#include "core/loader.h"

#include <new>

#include "core/interpreter.h"
#include "core/jumps.h"
#include "core/statement_table.h"
#include "core/text_routines.h"
#include "platform/dos_text.h"
#include "platform/host.h"
#include "vars/assignment.h"

namespace kemu::core {

namespace {

bool ends_first_word(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

bool is_comment_or_blank(std::string_view rest) {
  return rest.empty() || rest[0] == ';' || rest[0] == '#' || rest[0] == '\'' || rest[0] == '\n';
}

std::string_view without_line_end(std::string_view text) {
  const std::size_t newline = text.find('\n');
  return newline == std::string_view::npos ? text : text.substr(0, newline);
}

// The label name of a first word that holds a colon: the first run of non-colons.
std::optional<std::string> label_name(std::string_view first_word) {
  const std::size_t start = first_word.find_first_not_of(':');
  if (start == std::string_view::npos) return std::nullopt;
  const std::size_t end = first_word.find(':', start);
  return std::string(first_word.substr(start, end - start));
}

int run_compile_routine(Interpreter& interpreter, CompileRoutine compile, std::uint16_t line_number,
                        std::optional<std::string> text) {
  try {
    return compile(interpreter, line_number, std::move(text)) == 0 ? 0 : -1;
  } catch (const std::bad_alloc&) {
    interpreter.program.drop_arguments();
    return interpreter.errors.report_no_memory(line_number);
  }
}

int compile_keyword(Interpreter& interpreter, const StatementRow& row, std::string_view line,
                    std::size_t word_end, std::uint16_t line_number) {
  interpreter.program.append_node(line_number, row.code);
  return run_compile_routine(interpreter, row.compile, line_number, argument_text(line, word_end));
}

int compile_label_line(Interpreter& interpreter, std::string_view first_word,
                       std::uint16_t line_number) {
  interpreter.program.append_node(line_number, StatementCode::label);
  return run_compile_routine(interpreter, compile_label, line_number, label_name(first_word));
}

// Reads the pieces of the file and compiles them until the end, a failing line or a
// Ctrl-Break.
void compile_lines(Interpreter& interpreter, platform::DosTextReader& reader) {
  std::string piece;
  std::uint16_t line_counter = 0;
  while (reader.read_line(piece, line_piece_size)) {
    if (interpreter.check_break(BreakCheck::keep_flag)) return;
    // A zero byte ends the text of the line, as it would a C string.
    piece.resize(std::string_view(piece.c_str()).size());
    ++line_counter;
    interpreter.host.standard_error(std::to_string(line_counter) + "\r");
    const std::string_view rest = std::string_view(piece).substr(skip_blanks(piece));
    if (is_comment_or_blank(rest)) continue;
    const std::size_t nodes_before = interpreter.program.size();
    if (compile_line(interpreter, rest, line_counter) != 0) {
      if (interpreter.program.size() > nodes_before) interpreter.program.remove_tail();
      return;
    }
  }
}

}  // namespace

std::optional<std::string> argument_text(std::string_view line, std::size_t word_end) {
  if (word_end >= line.size()) return std::nullopt;
  const std::string_view after = line.substr(word_end + 1);
  if (after.empty() || after == "\n") return std::nullopt;
  const std::string_view text = without_line_end(after);
  return std::string(text.substr(skip_blanks(text)));
}

int compile_line(Interpreter& interpreter, std::string_view line, std::uint16_t line_number) {
  std::size_t word_end = 0;
  while (word_end < line.size() && !ends_first_word(line[word_end]))
    ++word_end;
  std::string first_word(line.substr(0, word_end));
  lowercase_text(first_word);
  if (interpreter.check_break(BreakCheck::keep_flag)) return 0;
  if (first_word == "rem") return 0;
  if (const StatementRow* row = find_keyword(first_word)) {
    return compile_keyword(interpreter, *row, line, word_end, line_number);
  }
  if (line.find('=') != std::string_view::npos) {
    return run_compile_routine(interpreter, vars::compile_assignment, line_number,
                               std::string(line));
  }
  if (line.find(':') != std::string_view::npos) {
    return compile_label_line(interpreter, first_word, line_number);
  }
  return interpreter.errors.report_syntax_error(line_number);
}

int load_script(Interpreter& interpreter, std::string_view file_name) {
  interpreter.errors.set_script_name(file_name);
  platform::FilePointer file =
      interpreter.host.open_file(file_name, platform::FileMode::read_binary);
  if (!file) {
    interpreter.console_write("cannot open file ---> " + std::string(file_name) + "\r\n");
    return -1;
  }
  interpreter.program.start();
  platform::DosTextReader reader(file.get());
  compile_lines(interpreter, reader);
  interpreter.labels.build(interpreter.program);
  return 0;
}

}  // namespace kemu::core
