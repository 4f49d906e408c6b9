// play and music: tunes in the music macro language on the PC speaker. play sounds a whole
// tune and returns when it is over; music leaves a tone (or silence) while the script goes on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/program.h"
#include "host/tune.h"
#include "vars/compiled_expression.h"

namespace kemu::host {

// Either a double quote followed by the tune, or "$", the variable letter and, for an
// indexed variable, "(" and the index expression.
struct SoundArgs : core::ArgumentBlock {
  std::string text;
  // The subscript of a tune in a$(expression), compiled.
  vars::CompiledExpression subscript;
};

// Interprets a play string: sounds and times every note and rest. A key cuts the current
// wait short; after a Ctrl-Break the rest passes without delay.
void play_tune(core::Interpreter& interpreter, std::string_view tune);
// Interprets a music string without timing: the speaker is left sounding its last note,
// or silent after a final R.
void set_music_tone(core::Interpreter& interpreter, std::string_view tune);

// The routine of play and music: a quoted tune, or a string variable (a$, a$(n)).
int compile_sound(core::Interpreter& interpreter, std::uint16_t line_number,
                  std::optional<std::string> text);
// play: sounds the tune, then the speaker is off.
const core::ProgramNode* run_play(core::Interpreter& interpreter);
// music: sets the tone and goes on at once.
const core::ProgramNode* run_music(core::Interpreter& interpreter);

}  // namespace kemu::host
