// play and music: the tune a statement names, sounded through the host's speaker with the
// waits of the running script.
#include "host/sound.h"

#include "core/interpreter.h"
#include "host/timing.h"
#include "platform/host.h"
#include "vars/wrapping_arithmetic.h"

namespace kemu::host {

namespace {

// Drives the speaker and the waits of a running script.
class SpeakerActions : public TuneActions {
 public:
  explicit SpeakerActions(core::Interpreter& interpreter) : interpreter_(interpreter) {}
  void speaker_on(std::uint16_t divisor) override { interpreter_.host.speaker_on(divisor); }
  void speaker_off() override { interpreter_.host.speaker_off(); }
  // A key ends only the wait in progress; after a Ctrl-Break every wait returns at once.
  void wait(std::uint16_t units) override { wait_time(interpreter_, units); }

 private:
  core::Interpreter& interpreter_;
};

// The tune a play or music node names: its literal, or the text of its string variable.
std::string tune_of(core::Interpreter& interpreter, const SoundArgs& args) {
  if (args.text.front() == '"') return args.text.substr(1);
  std::int32_t index = static_cast<unsigned char>(args.text[1]) - 'a';
  if (args.text.size() > 2) index = vars::add(index, args.subscript.evaluate(interpreter));
  return std::string(interpreter.variables.string_slot(vars::low_16_bits(index)));
}

// "a$" or "a$(expression)": the block keeps "$", the letter and "(" with the expression.
int compile_variable_tune(core::Interpreter& interpreter, std::uint16_t line_number,
                          const std::string& text, SoundArgs& block) {
  block.text = std::string("$") + text[0];
  if (text.size() < 3 || text[2] != '(') return 0;
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos || close < 3)
    return interpreter.errors.report_syntax_error(line_number);
  block.text += '(';
  block.text.append(text, 3, close - 3);
  block.subscript = vars::CompiledExpression(std::string_view(block.text).substr(3));
  return 0;
}

// A tune between double quotes: the block keeps the opening quote and the text up to the
// last quote; text before the first quote is ignored.
int compile_literal_tune(core::Interpreter& interpreter, std::uint16_t line_number,
                         const std::string& text, SoundArgs& block) {
  const std::size_t last = text.rfind('"');
  const std::size_t first = last == std::string::npos ? last : text.find('"');
  if (first == std::string::npos || first == last)
    return interpreter.errors.report_syntax_error(line_number);
  block.text = text.substr(first, last - first);
  return 0;
}

}  // namespace

void play_tune(core::Interpreter& interpreter, std::string_view tune) {
  SpeakerActions actions(interpreter);
  interpret_play_string(interpreter.sound, tune, actions);
}

void set_music_tone(core::Interpreter& interpreter, std::string_view tune) {
  SpeakerActions actions(interpreter);
  interpret_music_string(interpreter.sound, tune, actions);
}

int compile_sound(core::Interpreter& interpreter, std::uint16_t line_number,
                  std::optional<std::string> text) {
  if (!text) return interpreter.errors.report_syntax_error(line_number);
  auto block = std::make_unique<SoundArgs>();
  const bool variable = text->size() >= 2 && (*text)[1] == '$';
  const int result = variable ? compile_variable_tune(interpreter, line_number, *text, *block)
                              : compile_literal_tune(interpreter, line_number, *text, *block);
  if (result != 0) return result;
  interpreter.program.set_tail_arguments(std::move(block));
  return 0;
}

const core::ProgramNode* run_play(core::Interpreter& interpreter) {
  const auto& args = core::arguments_of<SoundArgs>(*interpreter.current_node);
  play_tune(interpreter, tune_of(interpreter, args));
  interpreter.host.speaker_off();
  return interpreter.current_node->next;
}

const core::ProgramNode* run_music(core::Interpreter& interpreter) {
  const auto& args = core::arguments_of<SoundArgs>(*interpreter.current_node);
  set_music_tone(interpreter, tune_of(interpreter, args));
  return interpreter.current_node->next;
}

}  // namespace kemu::host
