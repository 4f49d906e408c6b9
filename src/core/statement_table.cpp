// The statement table: one row per statement, in the order the first word of a line is
// compared with the keywords, and the handler table indexed by statement code.
#include "core/statement_table.h"

#include <array>

#include "core/debug_defm.h"
#include "core/for_next.h"
#include "core/if_statement.h"
#include "core/interpreter.h"
#include "core/jumps.h"
#include "host/programs.h"
#include "host/sound.h"
#include "host/wait_pause.h"
#include "screen/drawing.h"
#include "screen/pattern_statement.h"
#include "screen/print_statement.h"
#include "screen/put_mode.h"
#include "screen/text_statements.h"
#include "varfile/transfer.h"
#include "vars/assignment.h"

namespace kemu::core {

namespace {

using Code = StatementCode;

// clang-format off
constexpr StatementRow rows[] = {
  // keyword code                      compile routine              handler
  {"rem",     Code::head,               nullptr,                     nullptr},
  {"system",  Code::system,             host::compile_command,       host::run_system},
  {"child",   Code::child,              host::compile_command,       host::run_child},
  {"text",    Code::text,               screen::compile_text,        screen::run_text},
  {"pattern", Code::pattern,            screen::compile_pattern,     screen::run_pattern},
  {"print",   Code::print,              screen::compile_print,       screen::run_print},
  {"pset",    Code::pset,               screen::compile_pset,        screen::run_pset},
  {"line",    Code::line,               screen::compile_line_or_box, screen::run_line},
  {"box",     Code::box,                screen::compile_line_or_box, screen::run_box},
  {"write",   Code::write,              varfile::compile_transfer,   varfile::run_write},
  {"putmode", Code::putmode,            screen::compile_putmode,     screen::run_putmode},
  {"read",    Code::read,               varfile::compile_transfer,   varfile::run_read},
  {"locate",  Code::locate,             screen::compile_locate,      screen::run_locate},
  {"play",    Code::play,               host::compile_sound,         host::run_play},
  {"music",   Code::music,              host::compile_sound,         host::run_music},
  {"cls",     Code::cls,                screen::compile_cls,         screen::run_cls},
  {"return",  Code::return_from,        compile_no_arguments,        run_return},
  {"gosub",   Code::gosub,              compile_jump,                run_gosub},
  {"goto",    Code::go_to,              compile_jump,                run_goto},
  {"if",      Code::if_then,            compile_if,                  run_if},
  {"for",     Code::for_loop,           compile_for,                 run_for},
  {"next",    Code::next,               compile_next,                run_next},
  {"wait",    Code::wait,               host::compile_wait,          host::run_wait},
  {"debug",   Code::debug,              compile_debug,               run_debug},
  {"defm",    Code::defm,               compile_defm,                run_defm},
  {"pause",   Code::pause,              compile_no_arguments,        host::run_pause},
  {"end",     Code::end,                compile_no_arguments,        run_end},
  // Statements that no keyword starts.
  {"",        Code::head,               nullptr,                     run_no_operation},
  {"",        Code::label,              compile_label,               run_no_operation},
  {"",        Code::numeric_assignment, vars::compile_assignment,    vars::run_numeric_assignment},
  {"",        Code::string_assignment,  vars::compile_assignment,    vars::run_string_assignment},
  {"",        Code::file_assignment,    vars::compile_assignment,    vars::run_file_assignment},
  {"",        Code::path_assignment,    vars::compile_assignment,    vars::run_path_assignment},
  {"",        Code::gmem_assignment,    vars::compile_assignment,    vars::run_gmem_assignment},
  {"",        Code::reserved_9,         nullptr,                     run_no_operation},
  {"",        Code::reserved_13,        nullptr,                     run_no_operation},
  {"",        Code::reserved_18,        nullptr,                     run_no_operation},
  {"",        Code::reserved_20,        nullptr,                     run_no_operation},
};
// clang-format on

std::array<Handler, statement_code_count> make_handler_table() {
  // Value-initialised, so a code that gets no handler below stays null, which handler_for passes
  // on and handler_or_skip replaces with run_no_operation.
  std::array<Handler, statement_code_count> table{};
  for (const StatementRow& row : rows) {
    // Code::head has two rows: "rem" with a null handler and the keywordless one with
    // run_no_operation. Skipping null handlers keeps the result independent of which of the two
    // comes first. Where rows of one code both have a handler, the later row wins. The code is
    // used as an index unchecked, so a new code must stay below statement_code_count.
    if (row.handler) table[static_cast<std::size_t>(row.code)] = row.handler;
  }
  return table;
}

}  // namespace

// Built from `rows` during static initialisation and constant from then on. A static initialiser
// in another source file must not read it, as the order between files is not fixed.
const std::array<Handler, statement_code_count> handler_table = make_handler_table();

// Goes from code back to keyword, the reverse of find_keyword. The views returned point at string
// literals, so they stay valid for the whole run.
std::string_view keyword_of(StatementCode code) {
  // These three assignments have rows with an empty keyword, so the search below would give
  // nothing for them. The names live only here: find_keyword does not match "file$", "path$" or
  // "gmem$".
  switch (code) {
    case Code::file_assignment:
      return "file$";
    case Code::path_assignment:
      return "path$";
    case Code::gmem_assignment:
      return "gmem$";
    default:
      break;
  }
  for (const StatementRow& row : rows) {
    // "rem" is left out because its code, Code::head, is shared with a row that no keyword starts:
    // Code::head therefore gives "", while Code::go_to gives "goto".
    if (row.code == code && !row.keyword.empty() && row.keyword != "rem") return row.keyword;
  }
  return {};
}

// The span refers to the static table itself, in table order, so it may be kept and costs no copy.
std::span<const StatementRow> statement_rows() {
  return rows;
}

// A linear search that returns a pointer into the static table, which the caller does not own. The
// row found for "rem" has neither a compile routine nor a handler, so a caller must test those
// pointers before calling through them.
const StatementRow* find_keyword(std::string_view first_word) {
  for (const StatementRow& row : rows) {
    // Without the test for an empty keyword, an empty first word would match the first keywordless
    // row, that of Code::head, instead of giving null.
    if (!row.keyword.empty() && row.keyword == first_word) return &row;
  }
  return nullptr;
}

}  // namespace kemu::core
