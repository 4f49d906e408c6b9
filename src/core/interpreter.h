// The state of one interpreter: the host it runs on, the compiled program, the executor's
// position and the stacks and stores of the statements. Handlers and compile routines
// receive it instead of reaching for globals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/label_index.h"
#include "core/loop_stack.h"
#include "core/program.h"
#include "core/return_stack.h"
#include "core/trace.h"
#include "host/programs.h"
#include "host/timing.h"
#include "host/tune.h"
#include "platform/host.h"
#include "screen/pcx_library.h"
#include "screen/screen_state.h"
#include "vars/expression.h"
#include "vars/file_list.h"
#include "vars/shared_service.h"
#include "vars/variable_store.h"

namespace kemu::core {

// Whether a look at the Ctrl-Break flag clears it: only the executor loop and the run
// sequence clear it; the compiler and long-running statements leave it set.
enum class BreakCheck { keep_flag, clear_flag };

struct Interpreter {
  explicit Interpreter(platform::Host& host_layer);

  // True when a Ctrl-Break is pending. Every call is one poll of the host.
  bool check_break(BreakCheck check) {
    if (!host.poll_break_flag()) return false;
    if (check == BreakCheck::clear_flag) host.clear_break_flag();
    return true;
  }
  std::uint16_t current_line() const { return current_node ? current_node->line_number : 0; }
  void console_write(std::string_view text);
  // A fault of the statement running now, told in English after its keyword
  // ("box: 700 is outside 0..639"); `text` alone when `named` is false.
  void note_fault(std::string_view text, bool named = true);
  // The number of names in the file list, as the shared variable service holds it
  // (0xFFFF when the service is absent).
  std::uint16_t file_count() const;

  platform::Host& host;
  ErrorReporter errors;
  Program program;
  LabelIndex labels;
  // The statement running now; its line is the one messages name.
  const ProgramNode* current_node = nullptr;
  ReturnStack returns;
  LoopStack loops;
  host::TimingState timing;
  host::SoundState sound;
  host::ProgramsState programs;
  vars::SharedServiceServer service{host.shared_channels()};
  vars::VariableStore variables;
  vars::FileList file_list;
  // The drive and directory a script run started in, to return to after it.
  std::optional<std::string> start_directory;
  vars::RandomGenerator random;
  screen::ScreenState screen;
  screen::PcxLibrary pcx;
  // The execution traces, when the host asks for any.
  std::optional<ExecutionTrace> trace;
};

}  // namespace kemu::core
