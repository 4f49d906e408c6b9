// Fills in the program's instructions: recognises the statements loops are made of and gives
// them a fast form, which the executor runs from the instruction's own operands: labels, a
// variable set to a variable plus a constant or to a constant, a comparison of a variable
// with a constant that jumps, goto and gosub with their targets resolved once, return, and
// for/next with constant bounds. Every other statement, and every one of these whose shape
// or target does not fit, runs its own routine.
#pragma once

#include "core/interpreter.h"

namespace kemu::core {

// Whether the statements of fast forms run from their operands, or, as the reference the
// fast forms are tested against, each through its statement's own routine.
enum class FormChoice { fast, routines_only };

// Chooses the forms of the whole program; its labels are looked up as they stand.
void choose_fast_forms(Interpreter& interpreter, FormChoice choice = FormChoice::fast);

}  // namespace kemu::core
