// English reasons for compile failures and run-time faults.
#include "core/fault_reasons.h"

#include <algorithm>
#include <vector>

#include "core/statement_table.h"
#include "core/text_routines.h"
#include "platform/options/edit_distance.h"

namespace kemu::core {

namespace {

// Builds the English text for lines the compiler refuses and for faults met at run time.
// explain_rejected_line is the main path: it isolates the first word, decides what kind of
// statement it starts, then takes the reason from the compile routine's detail if there is one,
// else from the line itself. A word that starts no statement goes to nearest_keyword, and
// with_suggestion can later add the result to the reason. The functions in the reason namespace
// only format their arguments, and nothing here keeps state between calls.
constexpr std::size_t max_suggestion_edits = 2;

std::string quoted(std::string_view text) {
  std::string marked = "'";
  return marked.append(text).append("'");
}

// Only a blank, a tab or a newline ends the word, so "loop:" and "a=1" each count as one word,
// punctuation included.
std::size_t first_word_end(std::string_view line) {
  const std::size_t end = line.find_first_of(" \t\n");
  return end == std::string_view::npos ? line.size() : end;
}

// What the first word makes of the line: a keyword, an assignment, a label, or nothing.
std::string statement_of(std::string_view line, std::string_view first_word) {
  // Keywords are tried first because their arguments may hold "=" or ":" too: "if a=1 then x" has
  // to be named "if", not "assignment".
  if (const StatementRow* row = find_keyword(first_word)) return std::string(row->keyword);
  if (line.find('=') != std::string_view::npos) return "assignment";
  if (line.find(':') != std::string_view::npos) return "label";
  return {};
}

// word_end must lie within the line, as first_word_end gives it; a larger value would make substr
// throw. Blanks after the last argument stay in the result.
std::string_view arguments_of(std::string_view line, std::size_t word_end) {
  std::string_view rest = line.substr(word_end);
  rest = rest.substr(0, rest.find('\n'));
  const std::size_t start = rest.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view() : rest.substr(start);
}

// A keyword's own reason when its routine gave none: what could not be read after it.
std::string keyword_reason(std::string_view line, std::size_t word_end) {
  const std::string_view arguments = arguments_of(line, word_end);
  return arguments.empty() ? std::string(reason::missing_argument) : reason::cannot_read(arguments);
}

}  // namespace

LineRejection explain_rejected_line(std::string_view line, std::string_view detail) {
  line = line.substr(0, line.find('\n'));
  const std::size_t word_end = first_word_end(line);
  const std::string_view written = line.substr(0, word_end);
  // The lookup needs a lower-case copy, while the message quotes the word as it was written.
  std::string first_word(written);
  lowercase_text(first_word);
  LineRejection rejection{statement_of(line, first_word), {}, std::nullopt};
  if (rejection.statement.empty()) {
    rejection.reason = "unknown statement " + quoted(written);
    rejection.suggestion = nearest_keyword(first_word);
  } else if (!detail.empty()) {
    // The routine's own detail outranks the general texts below, for assignments and labels as
    // well as for keywords.
    rejection.reason = statement_reason(rejection.statement, detail);
  } else if (find_keyword(first_word)) {
    rejection.reason = statement_reason(rejection.statement, keyword_reason(line, word_end));
  } else {
    // An assignment or a label has no keyword to cut off, so the whole line is quoted.
    rejection.reason = statement_reason(rejection.statement, reason::cannot_read(line));
  }
  return rejection;
}

std::string with_suggestion(const LineRejection& rejection) {
  if (!rejection.suggestion) return rejection.reason;
  return rejection.reason + " (did you mean " + quoted(*rejection.suggestion) + "?)";
}

// An empty word gets no suggestion, a one-letter word only an exact match, and a two-letter word a
// keyword at most one edit away.
std::optional<std::string_view> nearest_keyword(std::string_view word) {
  std::optional<std::string_view> nearest;
  // Starting one above the limit lets the strict "<" below accept 0, 1 or 2 edits. The same "<"
  // keeps the earlier row when two are equally near.
  std::size_t nearest_edits = max_suggestion_edits + 1;
  for (const StatementRow& row : statement_rows()) {
    if (row.keyword.empty() || row.keyword == "rem") continue;
    const std::size_t edits = platform::edit_distance(word, row.keyword);
    // An edit for every letter of the word matches anything: that is no suggestion.
    if (edits < nearest_edits && edits < word.size()) {
      nearest = row.keyword;
      nearest_edits = edits;
    }
  }
  return nearest;
}

std::string statement_reason(std::string_view statement, std::string_view text) {
  if (statement.empty()) return std::string(text);
  return std::string(statement) + ": " + std::string(text);
}

namespace reason {

std::string missing(std::string_view what) {
  return quoted(what) + " is missing";
}

std::string too_long(std::size_t length, std::size_t limit) {
  return std::to_string(length) + " characters, at most " + std::to_string(limit);
}

std::string cannot_read(std::string_view text) {
  return "cannot read " + quoted(text);
}

std::string outside(long value, long low, long high) {
  return std::to_string(value) + " is outside " + std::to_string(low) + ".." + std::to_string(high);
}

std::string no_label(std::string_view name) {
  return "no label " + quoted(name);
}

std::string cannot_find(std::string_view name) {
  return "cannot find " + quoted(name);
}

std::string cannot_load(std::string_view name, std::string_view why) {
  return "cannot load " + quoted(name) + ": " + std::string(why);
}

std::string no_file_number(unsigned number) {
  return "cannot find file No." + std::to_string(number) + " of the file list";
}

std::string cannot_open_variable_file(std::string_view name) {
  return "cannot open the variable file " + quoted(name);
}

std::string cannot_write(std::string_view name, std::string_view why) {
  std::string text = "cannot write " + quoted(name);
  // The colon is added only together with a cause, so the text does not end in a bare ": ".
  if (!why.empty()) text += ": " + std::string(why);
  return text;
}

std::string not_a_variable_file(std::string_view name) {
  return quoted(name) + " is not a variable file";
}

std::string out_of_range(long low, long high) {
  return "out of range " + std::to_string(low) + ".." + std::to_string(high);
}

std::string malformed_condition(std::size_t operand_limit) {
  return "malformed condition (two operands of at most " + std::to_string(operand_limit) +
         " characters around a comparison)";
}

std::string too_many_loops(std::size_t limit) {
  return "more than " + std::to_string(limit) + " loops nested";
}

}  // namespace reason

}  // namespace kemu::core
