// Whether an output of the process is a terminal.
#pragma once

namespace kemu::platform {

bool is_terminal_standard_error();

}  // namespace kemu::platform
