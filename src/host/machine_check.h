// The machine check before every script and the machine report of the usage switch.
#pragma once

#include <cstdint>

namespace kemu::core {
struct Interpreter;
}

namespace kemu::host {

// "I" when the keyboard buffer lies where the keyboard operations expect it, else 0.
char check_machine(core::Interpreter& interpreter);

// Writes "machine:" and what the machine tells of itself to the console; -1 for a
// machine that is no IBM PC.
int machine_info(core::Interpreter& interpreter);

}  // namespace kemu::host
