// The browser's stand-ins for the Linux calls: no program can be started, no descriptor is
// inherited, and files are replaced without the one-step moves.
#include <signal.h>

#include <cerrno>

#include "platform/programs/programs.h"
#include "platform/system/descriptors.h"
#include "platform/system/file_swap.h"

namespace kemu::platform {

bool is_program_file(const std::filesystem::path&) {
  return false;
}

std::optional<int> run_program_and_wait(const std::filesystem::path&,
                                        const std::vector<std::string>&, const ProgramWatch&) {
  return std::nullopt;
}

void close_on_exec_from(int) {}
void set_close_on_exec(int, bool) {}

// The in-memory file system has no one-step moves: replacing a file then looks and renames,
// and on the page's one thread nothing can come between the two.
bool move_without_replacing(const char*, const char*) {
  errno = ENOSYS;
  return false;
}

bool exchange_files(const char*, const char*) {
  errno = ENOSYS;
  return false;
}

}  // namespace kemu::platform

// The browser has no memory files to hand to other programs (the page shares variables in
// process) and no signals to wait for (the page's waits sleep through Asyncify).
extern "C" int memfd_create(const char*, unsigned) {
  errno = ENOSYS;
  return -1;
}

extern "C" int sigsuspend(const sigset_t*) {
  errno = ENOSYS;
  return -1;
}
