// English reasons for compile failures and run-time faults: short texts that name the word
// at fault, for the diagnostics on standard error and for the script check. Pure text work:
// nothing here writes anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kemu::core {

// Why the compiler rejected a line.
struct LineRejection {
  // What the line's first word was taken for: a keyword, "assignment" or "label"; empty for
  // a word that is no statement at all.
  std::string statement;
  // English, naming the word at fault: "unknown statement 'pirnt'", "text: 80 characters,
  // at most 79", "if: no 'then LABEL'".
  std::string reason;
  // For an unknown statement, the keyword it most likely misspells.
  std::optional<std::string_view> suggestion;
};

// The rejection of `line` (the piece after its leading blanks, as the compiler saw it).
// `detail` is what the compile routine said about its argument text; empty when it said
// nothing in particular.
LineRejection explain_rejected_line(std::string_view line, std::string_view detail);

// "unknown statement 'pirnt' (did you mean 'print'?)"; the reason alone without a suggestion.
std::string with_suggestion(const LineRejection& rejection);

// The keyword within two edits (a swap of neighbours counts as one) of `word`, the nearest
// first in table order; none when no keyword is that close.
std::optional<std::string_view> nearest_keyword(std::string_view word);

// The details compile routines give, and the texts of run-time faults.
namespace reason {

inline constexpr std::string_view missing_argument = "nothing after the keyword";
inline constexpr std::string_view not_enough_memory = "not enough memory for program";

// "'then LABEL' is missing"
std::string missing(std::string_view what);
// "80 characters, at most 79"
std::string too_long(std::size_t length, std::size_t limit);
// "cannot read 'xyz'"
std::string cannot_read(std::string_view text);
// "700 is outside 0..639"
std::string outside(long value, long low, long high);
// "no label 'nowhere'"
std::string no_label(std::string_view name);
// "cannot find 'holiday.pcx'"
std::string cannot_find(std::string_view name);
// "cannot load 'holiday.pcx': REASON"
std::string cannot_load(std::string_view name, std::string_view why);
// "cannot find file No.3 of the file list"
std::string no_file_number(unsigned number);
// "cannot open the variable file 'nosuch.val'"
std::string cannot_open_variable_file(std::string_view name);
// "cannot write 'k.val'", with ": WHY" when the system said why
std::string cannot_write(std::string_view name, std::string_view why);
// "'k.val' is not a variable file"
std::string not_a_variable_file(std::string_view name);
// "out of range 0..N"
std::string out_of_range(long low, long high);

inline constexpr std::string_view no_memory_for_return = "no memory left for the return address";
inline constexpr std::string_view return_without_gosub = "no gosub to return to";

inline constexpr std::string_view next_without_for = "no for loop is running";
inline constexpr std::string_view missing_parenthesis = "syntax error: ')' is missing";
inline constexpr std::string_view no_memory_for_variables = "not enough memory for the variables";
// "malformed condition (two operands of at most 15 characters around a comparison)"
std::string malformed_condition(std::size_t operand_limit);
// "more than 8 loops nested"
std::string too_many_loops(std::size_t limit);

}  // namespace reason

// "STATEMENT: TEXT", or TEXT alone when no statement is named.
std::string statement_reason(std::string_view statement, std::string_view text);

}  // namespace kemu::core
