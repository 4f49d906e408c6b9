// What a kemu process settles before it opens anything: standard descriptors that are
// closed, and the signals a failed write would raise.
#pragma once

namespace kemu::platform {

// Opens /dev/null on each of standard input, output and error that is closed, so that no
// file opened later takes its number (the sound log would then receive the diagnostics, or
// a started program read an output file as its input). Then ignores SIGPIPE and SIGXFSZ:
// a write to a closed pipe or beyond the file size limit fails with EPIPE or EFBIG, and
// that output fails as any other does, instead of killing the process. Call first in main.
void prepare_process();

}  // namespace kemu::platform
