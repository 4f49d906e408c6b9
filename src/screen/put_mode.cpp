// The putmode statement and the table of put-mode words.
#include "screen/put_mode.h"

#include "core/interpreter.h"
#include "core/text_routines.h"

namespace kemu::screen {

namespace {

// Ties each spelling a script may use to its PutMode value. compile_putmode looks the word up
// through put_mode_named and stores the value in the argument block, so run_putmode only copies it
// into the screen state, where image decoding reads it.
struct PutModeWord {
  std::string_view word;
  PutMode mode;
};

// In the order the argument is compared with them.
constexpr PutModeWord put_mode_words[] = {
    {"pset",   PutMode::pset   },
    {"preset", PutMode::preset },
    {"not",    PutMode::not_op },
    {"and",    PutMode::and_op },
    {"or",     PutMode::or_op  },
    {"xor",    PutMode::xor_op },
    {"nand",   PutMode::nand_op},
    {"nor",    PutMode::nor_op },
};

}  // namespace

std::optional<PutMode> put_mode_named(std::string_view word) {
  // A copy is needed because lowercase_text changes its argument in place and the view may not be
  // written.
  std::string lowered(word);
  core::lowercase_text(lowered);
  for (const PutModeWord& entry : put_mode_words) {
    if (entry.word == lowered) return entry.mode;
  }
  return std::nullopt;
}

int compile_putmode(core::Interpreter& interpreter, std::uint16_t line_number,
                    std::optional<std::string> text) {
  // The block starts out as pset, so a missing or empty argument passes the test below and needs
  // no branch of its own.
  auto block = std::make_unique<PutmodeArgs>();
  if (text && !text->empty()) {
    const std::optional<PutMode> mode = put_mode_named(*text);
    if (!mode) return interpreter.errors.report_syntax_error(line_number);
    block->mode = *mode;
  }
  interpreter.program.set_tail_arguments(std::move(block));
  return 0;
}

const core::ProgramNode* run_putmode(core::Interpreter& interpreter) {
  // Takes effect for images combined from now on; bytes already in the bitmaps stay as they are.
  interpreter.screen.put_mode = core::arguments_of<PutmodeArgs>(*interpreter.current_node).mode;
  return interpreter.current_node->next;
}

}  // namespace kemu::screen
