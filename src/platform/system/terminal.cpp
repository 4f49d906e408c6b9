// Whether an output of the process is a terminal.
#include "platform/system/terminal.h"

#include <unistd.h>

namespace kemu::platform {

bool is_terminal_standard_error() {
  return isatty(STDERR_FILENO) == 1;
}

}  // namespace kemu::platform
