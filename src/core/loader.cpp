// The script loader and the statement dispatcher.
#include "core/loader.h"

#include <limits>
#include <new>

#include "core/fault_reasons.h"
#include "core/interpreter.h"
#include "core/jumps.h"
#include "core/script_text.h"
#include "core/statement_table.h"
#include "core/text_routines.h"
#include "platform/files/dos_text.h"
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

int compile_keyword(Interpreter& interpreter, const StatementRow& row, std::string_view line,
                    std::size_t word_end, std::uint16_t line_number) {
  interpreter.program.append_node(line_number, row.code);
  return row.compile(interpreter, line_number, argument_text(line, word_end)) == 0 ? 0 : -1;
}

int compile_label_line(Interpreter& interpreter, std::string_view first_word,
                       std::uint16_t line_number) {
  interpreter.program.append_node(line_number, StatementCode::label);
  return compile_label(interpreter, line_number, label_name(first_word));
}

// Shows the progress counter on a terminal and compiles the piece unless it is a comment or
// blank. Running out of memory anywhere in the line (its node, its block, its texts) fails
// the line.
int compile_piece(Interpreter& interpreter, std::string_view piece, std::uint16_t line_number,
                  bool show_progress) {
  try {
    if (show_progress) interpreter.host.standard_error(std::to_string(line_number) + "\r");
    const std::string_view rest = piece.substr(skip_blanks(piece));
    if (is_comment_or_blank(rest)) return 0;
    if (interpreter.trace) interpreter.trace->remember_line(line_number, rest);
    return compile_line(interpreter, rest, line_number);
  } catch (const std::bad_alloc&) {
    return interpreter.errors.report_no_memory(line_number);
  }
}

// The diagnostic of a line that failed to compile; the check's names the keyword that the
// first word may misspell.
void note_rejected_line(Interpreter& interpreter, std::string_view piece, std::uint16_t line_number,
                        CompileMode mode) {
  const Rejection rejection = interpreter.errors.take_rejection();
  if (rejection.code == ErrorCode::no_memory_for_program) {
    interpreter.errors.note_fault(line_number, reason::not_enough_memory);
    return;
  }
  const std::string_view rest = piece.substr(skip_blanks(piece));
  const LineRejection explained = explain_rejected_line(rest, rejection.detail);
  interpreter.errors.note_fault(line_number, mode == CompileMode::check
                                                 ? with_suggestion(explained)
                                                 : "syntax error: " + explained.reason);
}

// Compiles the pieces of the text until the end, a failing line (when running) or a
// Ctrl-Break: the number of the last piece when the whole text was compiled, else none.
std::optional<std::uint16_t> compile_lines(Interpreter& interpreter, std::string_view text,
                                           CompileMode mode) {
  std::string piece;
  try {
    piece.reserve(line_piece_size + 1);
  } catch (const std::bad_alloc&) {
    interpreter.errors.report_no_memory(1);
    return std::nullopt;
  }
  // A progress display belongs on a terminal, not in a log.
  const bool show_progress =
      mode == CompileMode::run && interpreter.host.standard_error_is_terminal();
  std::uint16_t line_counter = 0;
  for (std::size_t at = 0; next_piece(text, at, piece, line_piece_size);) {
    if (interpreter.check_break(BreakCheck::keep_flag)) return std::nullopt;
    // A zero byte ends the text of the line, as it would a C string.
    piece.resize(std::string_view(piece.c_str()).size());
    ++line_counter;
    const std::size_t nodes_before = interpreter.program.size();
    if (compile_piece(interpreter, piece, line_counter, show_progress) != 0) {
      // The failing line leaves no node behind.
      if (interpreter.program.size() > nodes_before) interpreter.program.remove_tail();
      note_rejected_line(interpreter, piece, line_counter, mode);
      if (mode == CompileMode::run) return std::nullopt;
    }
  }
  return line_counter;
}

// A UTF-8 line without a Shift-JIS form does not compile, as any faulty line.
void reject_unconverted_line(Interpreter& interpreter, std::uint16_t line_number,
                             const std::string& reason) {
  interpreter.errors.report_syntax_error(line_number);
  interpreter.errors.take_rejection();
  interpreter.errors.note_fault(line_number, reason);
}

// Reads the script's whole text, warns of one that looks like UTF-8 when no encoding was
// given, and compiles it in the encoding given.
void compile_script(Interpreter& interpreter, std::FILE* file, CompileMode mode) {
  const platform::ScriptEncoding encoding = interpreter.host.script_encoding();
  ScriptText script;
  try {
    std::string dos_text =
        platform::DosTextReader(file).read_all(std::numeric_limits<std::size_t>::max());
    if (encoding == platform::ScriptEncoding::unsaid && looks_like_utf8(dos_text))
      interpreter.host.standard_error(diagnostic_line(
          {interpreter.errors.script_name(), 0, "looks like UTF-8; give --script-encoding=utf8"}));
    script = script_text(std::move(dos_text), encoding);
  } catch (const std::bad_alloc&) {
    interpreter.errors.report_no_memory(1);
    return;
  }
  const std::optional<std::uint16_t> last_line = compile_lines(interpreter, script.text, mode);
  if (last_line && script.unconverted_line)
    reject_unconverted_line(interpreter, static_cast<std::uint16_t>(*last_line + 1),
                            *script.unconverted_line);
}

// A script the memory does not suffice to look up cannot be opened either.
platform::FilePointer open_script(Interpreter& interpreter, std::string_view file_name) {
  try {
    return interpreter.host.open_script(file_name);
  } catch (const std::bad_alloc&) {
    return nullptr;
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
    return vars::compile_assignment(interpreter, line_number, std::string(line));
  }
  if (line.find(':') != std::string_view::npos) {
    return compile_label_line(interpreter, first_word, line_number);
  }
  return interpreter.errors.report_syntax_error(line_number);
}

int load_script(Interpreter& interpreter, std::string_view file_name, CompileMode mode) {
  interpreter.errors.set_script_name(file_name);
  platform::FilePointer file = open_script(interpreter, file_name);
  if (!file) {
    interpreter.console_write("cannot open file ---> ");
    interpreter.console_write(file_name);
    interpreter.console_write("\r\n");
    interpreter.errors.note_fault(0, "cannot open the script: " + interpreter.host.file_error());
    return -1;
  }
  interpreter.program.start();
  if (interpreter.trace) interpreter.trace->start_script();
  compile_script(interpreter, file.get(), mode);
  interpreter.labels.build(interpreter.program);
  return 0;
}

}  // namespace kemu::core
