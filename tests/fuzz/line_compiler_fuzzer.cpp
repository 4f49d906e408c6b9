// Fuzzes the line compiler: every input line is compiled as a script line, and the program
// that results runs on the virtual clock until a Ctrl-Break typed after 20 ms of it stops
// any loop. Nothing may crash, leak or touch memory it does not own. A program only runs
// when all its statements stay inside the interpreter: none starts programs or touches files
// or the working directory. It runs twice, with the executor's fast forms and with every
// statement through its own routine, and the two runs must agree.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/executor.h"
#include "core/interpreter.h"
#include "core/loader.h"
#include "core/process_exit.h"
#include "core/text_routines.h"
#include "platform/headless_host.h"
#include "platform/keys/key_script.h"
#include "statement_differential.h"

namespace {

using namespace kemu;

// At most 255 characters a line, a zero byte ending its text, as the loader reads them.
// Gives the lines that hold statements, up to the first that does not compile.
std::vector<std::string> compile_script(core::Interpreter& interpreter, std::string_view script) {
  std::vector<std::string> lines;
  std::uint16_t line_number = 0;
  while (!script.empty()) {
    const std::size_t end = std::min(script.find('\n'), std::min<std::size_t>(script.size(), 254));
    std::string line(script.substr(0, end));
    script.remove_prefix(std::min(script.size(), end + 1));
    line.resize(std::string_view(line.c_str()).size());
    line += '\n';
    ++line_number;
    const std::string_view rest = std::string_view(line).substr(core::skip_blanks(line));
    if (rest.empty() || rest[0] == ';' || rest[0] == '#' || rest[0] == '\'' || rest[0] == '\n') {
      continue;
    }
    lines.emplace_back(rest.substr(0, rest.size() - 1));
    const std::size_t nodes_before = interpreter.program.size();
    if (core::compile_line(interpreter, rest, line_number) != 0) {
      if (interpreter.program.size() > nodes_before) interpreter.program.remove_tail();
      return lines;
    }
  }
  return lines;
}

// The statements that act on the interpreter's own state, the screen memory, the speaker
// (heard by no one here) and the clock.
bool stays_inside(core::StatementCode code) {
  using Code = core::StatementCode;
  switch (code) {
    case Code::label:
    case Code::numeric_assignment:
    case Code::string_assignment:
    case Code::debug:
    case Code::defm:
    case Code::go_to:
    case Code::gosub:
    case Code::return_from:
    case Code::end:
    case Code::if_then:
    case Code::for_loop:
    case Code::next:
    case Code::text:
    case Code::pset:
    case Code::line:
    case Code::box:
    case Code::putmode:
    case Code::locate:
    case Code::cls:
    case Code::wait:
    case Code::pause:
    case Code::play:
    case Code::music:
      return true;
    default:
      return false;
  }
}

bool runs_inside(const core::Program& program) {
  for (const core::ProgramNode* node = program.first(); node; node = node->next) {
    if (!stays_inside(node->code)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<platform::TypedKey> keys =
      platform::parse_key_script("@20 ctrl-break").keys;
  platform::HostOptions options;
  options.clock_mode = platform::ClockMode::virtual_time;
  options.start_time_s = 1000000000;
  options.console_mirror = platform::ConsoleMirror::off;
  platform::HeadlessHost host(options, keys, nullptr);
  core::Interpreter interpreter(host);
  interpreter.errors.set_script_name("fuzz.kem");
  interpreter.variables.set_extra_count(0);
  interpreter.program.start();
  const std::vector<std::string> lines =
      compile_script(interpreter, std::string_view(reinterpret_cast<const char*>(data), size));
  interpreter.labels.build(interpreter.program);
  const bool inside = runs_inside(interpreter.program);
  try {
    if (inside) core::run_program(interpreter);
  } catch (const core::ProcessExit&) {
    // A division by zero ends the process; here it ends this input.
  }
  interpreter.variables.set_extra_count(-1);
  if (inside) {
    const auto reference =
        testing::run_on_virtual_clock(lines, core::FormChoice::routines_only, "@20 ctrl-break");
    const auto fast =
        testing::run_on_virtual_clock(lines, core::FormChoice::fast, "@20 ctrl-break");
    if (!(reference == fast)) __builtin_trap();
  }
  return 0;
}
