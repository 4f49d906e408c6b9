// read and write, the twin statements of the variable files. They share the argument syntax
// and differ only in the direction of the transfer; they never stop the run.
#include "varfile/transfer.h"

#include "core/fault_reasons.h"
#include "core/interpreter.h"
#include "core/text_routines.h"
#include "varfile/variable_file.h"
#include "vars/expression.h"
#include "vars/file_list.h"
#include "vars/library_error.h"

namespace kemu::varfile {

namespace {

// Seen from the variables: save copies them out to the target, restore copies them in. Parsing,
// index evaluation and error reporting are shared, and only the final copy looks at the direction.
enum class Direction { save, restore };

constexpr std::string_view array_prefix = "@(";
constexpr std::string_view file_list_prefix = "file$(";
constexpr std::int16_t first_letter = 0;
constexpr std::int16_t last_letter = 25;

// The variable number a range field names: its first character's code minus that of "a".
std::int16_t variable_number(const std::optional<std::string>& field, std::int16_t absent) {
  if (!field) return absent;
  // The cast keeps character codes above 127 positive. Nothing here checks for a letter: "c" gives
  // 2, but "1" gives 49 - 97 = -48, and such numbers travel on as the range.
  return static_cast<std::int16_t>(static_cast<unsigned char>((*field)[0]) - 'a');
}

// Fills form and target from the first field; false for "@(" or "file$(" without ")".
bool parse_target(const std::optional<std::string>& field, TransferArgs& args) {
  if (!field) {
    // The form stays file_name, its initial value, so a missing target behaves like a typed file
    // name.
    args.target = default_variable_file;
    return true;
  }
  for (const auto& [prefix, form] : {
           std::pair{array_prefix,     TransferForm::numeric_array  },
           std::pair{file_list_prefix, TransferForm::file_list_entry}
  }) {
    if (!field->starts_with(prefix)) continue;
    // The last ")" closes the target, so parentheses inside the expression survive: "@(a(1)+2)"
    // gives "a(1)+2". Neither prefix contains a ")", so close is never less than the prefix length
    // and the subtraction below cannot wrap.
    const std::size_t close = field->rfind(')');
    if (close == std::string::npos) return false;
    args.form = form;
    args.target = field->substr(prefix.size(), close - prefix.size());
    return true;
  }
  // Text without either prefix is a file name, and that includes "file$" with no parenthesis after
  // it.
  args.target = *field;
  return true;
}

// Sums are formed in 32 bits and cut to 16 only here, so an index past the top wraps: 32768
// becomes -32768.
std::int16_t wrapped_index(std::int32_t index) {
  return vars::low_16_bits(index);
}

// Copies between the letters' range and the array from element n on. A destination outside
// the block stops the copy with "Out of range."; a source outside it reads 0.
int copy_with_array(core::Interpreter& interpreter, const TransferArgs& args, Direction way) {
  vars::VariableStore& variables = interpreter.variables;
  // The index is evaluated once, before any letter changes. A restore may overwrite the very
  // variables the expression uses, and n must not move during the copy.
  const std::int16_t n = vars::low_16_bits(args.index.evaluate(interpreter));
  for (std::int32_t k = 0; k <= args.last - args.first; ++k) {
    const std::int16_t letter = wrapped_index(args.first + k);
    // Array elements follow the letters in the same store, and k counts from the first letter of
    // the range, not from a. With index 5 and letters c to e, c pairs with element 5, d with 6 and
    // e with 7. A negative n reaches back into the letters.
    const std::int16_t element = wrapped_index(vars::letter_variable_count + n + k);
    const bool stored = way == Direction::save
                            ? variables.set_numeric(element, variables.get_numeric(letter))
                            : variables.set_numeric(letter, variables.get_numeric(element));
    // Only the store on the destination side is tested. Pairs copied before the failing one keep
    // their new values.
    if (!stored) {
      variables.library_error = static_cast<std::uint16_t>(vars::LibraryError::out_of_range);
      return -1;
    }
  }
  return 0;
}

// Both library calls return 0 or -1 and set library_error themselves, so the result can be passed
// on unchanged.
int transfer_file(core::Interpreter& interpreter, const TransferArgs& args, std::string_view name,
                  Direction way) {
  return way == Direction::save ? write_variable_file(interpreter.host, interpreter.variables, name,
                                                      args.first, args.last)
                                : read_variable_file(interpreter.host, interpreter.variables, name,
                                                     args.first, args.last);
}

// A missing entry ends the statement quietly: any message is the lookup's own. `file_name`
// becomes the variable file used.
int transfer(core::Interpreter& interpreter, const TransferArgs& args, Direction way,
             std::string& file_name) {
  switch (args.form) {
    case TransferForm::numeric_array:
      return copy_with_array(interpreter, args, way);
    case TransferForm::file_list_entry: {
      const std::int16_t n = vars::low_16_bits(args.index.evaluate(interpreter));
      const std::optional<std::string> name = vars::file_list_name(interpreter, n);
      if (!name) return 0;
      // Set before the transfer starts, so that the diagnostic can name the file when the transfer
      // fails.
      file_name = *name;
      return transfer_file(interpreter, args, file_name, way);
    }
    case TransferForm::file_name:
      break;
  }
  file_name = args.target;
  return transfer_file(interpreter, args, file_name, way);
}

// The English diagnostic of a failed transfer; the array form names its element range
// instead of the statement.
void note_transfer_fault(core::Interpreter& interpreter, const TransferArgs& args,
                         std::string_view name) {
  using vars::LibraryError;
  switch (static_cast<LibraryError>(interpreter.variables.library_error)) {
    // In this file only the array copy sets this code, so args.target is the index expression here
    // and not a file name.
    case LibraryError::out_of_range:
      interpreter.note_fault(
          "@(" + args.target +
              "): " + core::reason::out_of_range(0, interpreter.variables.extra_count() - 1),
          false);
      return;
    case LibraryError::not_a_variable_file:
      interpreter.note_fault(core::reason::not_a_variable_file(name));
      return;
    case LibraryError::cannot_write_variable_file:
      interpreter.note_fault(core::reason::cannot_write(name, interpreter.host.file_error()));
      return;
    case LibraryError::cannot_open_variable_file:
      // Both directions can end with this code: a read whose file is absent, and a write whose
      // file cannot be created. The statement code tells them apart.
      if (interpreter.current_node->code == core::StatementCode::write) {
        interpreter.note_fault(core::reason::cannot_write(name, interpreter.host.file_error()));
      } else {
        interpreter.note_fault(core::reason::cannot_open_variable_file(name));
      }
      return;
    default:
      interpreter.note_fault(vars::library_error_text(interpreter.variables.library_error));
  }
}

const core::ProgramNode* run_transfer(core::Interpreter& interpreter, Direction way) {
  const auto& args = core::arguments_of<TransferArgs>(*interpreter.current_node);
  std::string file_name;
  // library_error is consulted only after a nonzero result. A missing list entry returns 0 and
  // therefore prints nothing here.
  if (transfer(interpreter, args, way, file_name) != 0) {
    interpreter.errors.report_location(interpreter.current_line());
    interpreter.console_write(
        std::string(vars::library_error_text(interpreter.variables.library_error)) + "\r\n");
    note_transfer_fault(interpreter, args, file_name);
  }
  // The next node follows after a failure too, which is how a failed transfer lets the script
  // continue.
  return interpreter.current_node->next;
}

}  // namespace

int compile_transfer(core::Interpreter& interpreter, std::uint16_t line_number,
                     std::optional<std::string> text) {
  std::string arguments = text.value_or("");
  core::remove_blanks(arguments);
  // Lower case is needed before parsing: the prefixes are compared in lower case and
  // variable_number subtracts "a". File names are changed by both steps as well.
  core::lowercase_text(arguments);
  const core::ArgumentFields<3> fields = core::split_arguments<3>(arguments);
  auto block = std::make_unique<TransferArgs>();
  if (!parse_target(fields[0], *block))
    return interpreter.errors.report_syntax_error(line_number, core::reason::missing(")"));
  // The length is that of the extracted target, without prefix and parentheses: 79 characters
  // pass, 80 are refused.
  if (block->target.size() > max_target_length) {
    return interpreter.errors.report_syntax_error(
        line_number, core::reason::too_long(block->target.size(), max_target_length));
  }
  if (block->form != TransferForm::file_name)
    block->index = vars::CompiledExpression(block->target);
  const std::int16_t first = variable_number(fields[1], first_letter);
  const std::int16_t last = variable_number(fields[2], last_letter);
  // Letters may come in either order: "f,c" gives 5 and 2, stored as 2 to 5. The copy loops count
  // upwards and would do nothing if first were the larger.
  block->first = std::min(first, last);
  block->last = std::max(first, last);
  // The block is attached to the program's last node. This function appends none, so the
  // statement's node must already be there.
  interpreter.program.set_tail_arguments(std::move(block));
  return 0;
}

const core::ProgramNode* run_write(core::Interpreter& interpreter) {
  return run_transfer(interpreter, Direction::save);
}

const core::ProgramNode* run_read(core::Interpreter& interpreter) {
  return run_transfer(interpreter, Direction::restore);
}

}  // namespace kemu::varfile
