// Start-up of a kemu process: the standard descriptors and the write signals.
#include "platform/process_start.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace kemu::platform {

namespace {

constexpr int standard_descriptors[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};

// open() takes the lowest free number, so a closed standard descriptor is filled in turn.
void fill_closed_standard_descriptors() {
  for (const int descriptor : standard_descriptors) {
    if (fcntl(descriptor, F_GETFD) != -1) continue;
    const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != descriptor) {
      dup2(opened, descriptor);
      close(opened);
    }
  }
}

void ignore_write_signals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace

void prepare_process() {
  fill_closed_standard_descriptors();
  ignore_write_signals();
}

}  // namespace kemu::platform
