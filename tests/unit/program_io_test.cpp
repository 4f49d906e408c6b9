// Tests of the host side of started programs: what a program inherits, and how a program's
// Shift-JIS output reaches a terminal.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/programs/program_output.h"
#include "platform/programs/programs.h"
#include "vars/shared_service.h"

namespace kemu::platform {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The shell lists its own descriptors with builtins only, so it opens none while it looks.
TEST(RunProgram, InheritsTheServiceDescriptorAndNoOther) {
  const fs::path listing = fs::temp_directory_path() / ("kemu-fds-" + std::to_string(getpid()));
  const int stray = open("/dev/null", O_RDONLY);  // not close-on-exec
  ASSERT_GE(stray, 0);
  vars::SharedServiceServer service;
  ASSERT_TRUE(service.install());
  const std::string service_fd = std::getenv("KEMU_SHARED_SERVICE");
  std::fflush(stdout);
  const int saved_stdout = dup(STDOUT_FILENO);
  const int listing_fd = open(listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(listing_fd, STDOUT_FILENO);
  close(listing_fd);
  const auto status = run_program_and_wait(
      "/bin/sh",
      {"sh", "-c",
       "n=0; while [ $n -lt 100 ]; do [ -e /proc/$$/fd/$n ] && echo $n; n=$((n+1)); done"});
  dup2(saved_stdout, STDOUT_FILENO);
  close(saved_stdout);
  service.withdraw();
  close(stray);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_all(listing), "0\n1\n2\n" + service_fd + "\n");
  fs::remove(listing);
}

TEST(RunProgram, GivesTheExitStatusOrNothing) {
  EXPECT_EQ(run_program_and_wait("/bin/sh", {"sh", "-c", "exit 7"}), 7);
  EXPECT_EQ(run_program_and_wait("/bin/sh", {"sh", "-c", "kill -INT $$"}), std::nullopt);
  EXPECT_EQ(run_program_and_wait("/nonexistent/program", {"program"}), std::nullopt);
}

TEST(ProgramOutput, ConvertsShiftJisForATerminal) {
  int terminal = -1;
  int program_side = -1;
  ASSERT_EQ(openpty(&terminal, &program_side, nullptr, nullptr, nullptr), 0);
  std::fflush(stdout);
  const int saved_stdout = dup(STDOUT_FILENO);
  dup2(program_side, STDOUT_FILENO);
  {
    ProgramOutput output;
    output.write("\x83");  // a lead byte waits for its trail byte
    output.write("f\x81[\x83^\n");
  }
  std::fflush(stdout);
  dup2(saved_stdout, STDOUT_FILENO);
  close(saved_stdout);
  close(program_side);
  char bytes[64] = {};
  const ssize_t got = read(terminal, bytes, sizeof bytes);
  close(terminal);
  ASSERT_GT(got, 0);
  // The terminal turns the line feed into a carriage return and line feed.
  EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(got)), "データ\r\n");
}

}  // namespace
}  // namespace kemu::platform
