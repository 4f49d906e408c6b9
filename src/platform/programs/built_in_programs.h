// The programs that can run inside the interpreter, in its own process: a table of their
// DOS names and entry points. They serve where a script's program files must not run
// (--safe) or cannot (a platform with one process); a built-in program reads and writes the
// same shared variable service as the program file would.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/files/dos_names.h"
#include "platform/shared/shared_channels.h"

namespace kemu::platform {

// What a built-in program runs on: the host's DOS files (with its drives and current
// directories), its shared variable service and standard output (Shift-JIS bytes).
struct BuiltInContext {
  const DosFileSystem& files;
  SharedChannels& channels;
  std::function<void(std::string_view)> output;
};

struct BuiltInProgram {
  // The DOS name without its extension, in capitals.
  std::string_view name;
  // Runs the program with `arguments` (without its own name); gives the exit status.
  int (*main)(std::span<const std::string> arguments, const BuiltInContext& context);
};

// The built-in program a command word names: its name alone or with ".exe", in any letter
// case, without a drive or directory part. Null for any other word.
const BuiltInProgram* find_built_in_program(std::string_view word);

}  // namespace kemu::platform
