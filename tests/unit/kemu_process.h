// Runs the kemu program itself as a child process, for tests of how it meets its host:
// descriptors, signals, limits and working directories set up before it starts.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace kemu::testing {

// Starts kemu with `arguments` (its own path comes first); `prepare` runs in the child
// before the program replaces it, to change directory, close descriptors or set limits.
inline pid_t start_kemu(const std::vector<std::string>& arguments,
                        const std::function<void()>& prepare) {
  std::vector<std::string> words = {KEMU_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    prepare();
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

// The status waitpid reports for `child`.
inline int wait_status(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// The exit status of a child that exited, or 1000 + the signal that ended it.
inline int exit_code(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 1000 + WTERMSIG(wait_status);
}

inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace kemu::testing
