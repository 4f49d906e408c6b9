// Where kemu meets Linux: failed writes to pipes and beyond the file size limit, closed
// standard descriptors, started programs and signals, deep and removed working directories.
#include <fcntl.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "kemu_process.h"
#include "temporary_directory.h"

namespace kemu::testing {
namespace {

namespace fs = std::filesystem;

// Many console lines, then a tone that the recording and the sound log take, then one line
// more to show that the script ran to its end.
constexpr const char* busy_script =
    "for i=1 to 200\ndebug i\nnext i\nmusic \"O4A\"\nwait 50\nz=7\ndebug z\n";

// A sound log of the script's one tone and nothing else.
bool is_one_tone(const std::string& log) {
  return std::regex_match(log, std::regex("[0-9]+\\.[0-9]{3} on 1355\n"));
}

// Standard error without the compiler's count of lines before the messages.
std::string without_compile_counter(const std::string& errors) {
  return std::regex_replace(errors, std::regex("^([0-9]+\r)*[0-9]*"), "");
}

class HostEdges : public ::testing::Test {
 protected:
  void SetUp() override { directory_ = fresh_temporary_directory("kemu_edges"); }
  void TearDown() override { fs::remove_all(directory_); }

  // Runs kemu on the virtual clock in the test's directory with every output file on.
  int run_with_outputs(const std::function<void()>& prepare) {
    write_text(directory_ / "t.kem", busy_script);
    const std::string here = directory_.string();
    return exit_code(
        wait_status(start_kemu({"--headless", "--clock=virtual", "--console-log=t.con",
                                "--sound-log=t.log", "--audio=t.wav", "--record=t.gif", "t.kem"},
                               [&] {
                                 if (chdir(here.c_str()) != 0) _exit(126);
                                 prepare();
                               })));
  }

  // The outputs that did not fail are complete.
  void expect_complete(const std::string& failed) {
    if (failed != "t.con") {
      EXPECT_NE(std::string::npos, file_text(at("t.con")).find("z=7"));
    }
    if (failed != "t.log") {
      EXPECT_TRUE(is_one_tone(file_text(at("t.log"))));
    }
    if (failed != "t.gif") {
      EXPECT_EQ(';', file_text(at("t.gif")).back()) << "GIF trailer";
    }
  }

  fs::path at(const std::string& name) const { return directory_ / name; }
  fs::path directory_;
};

void redirect(int descriptor, const fs::path& file) {
  const int opened = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(opened, descriptor);
  close(opened);
}

// A closed pipe fails the mirror with EPIPE instead of killing kemu with SIGPIPE: said
// once, the other outputs completed, the script run to its end, exit status 3.
TEST_F(HostEdges, ClosedPipeFailsTheMirrorOnly) {
  int ends[2];
  ASSERT_EQ(0, pipe(ends));
  close(ends[0]);
  const fs::path errors = at("err");
  const int status = run_with_outputs([&] {
    dup2(ends[1], STDOUT_FILENO);
    redirect(STDERR_FILENO, errors);
  });
  close(ends[1]);
  EXPECT_EQ(3, status);
  EXPECT_EQ("kemu: cannot write 'standard output': Broken pipe\n",
            without_compile_counter(file_text(errors)));
  expect_complete("standard output");
}

// Beyond the file size limit a write fails with EFBIG instead of SIGXFSZ: the recording
// that grew too large is said once, the rest goes on.
TEST_F(HostEdges, FileSizeLimitFailsTheLargeOutputOnly) {
  const fs::path errors = at("err");
  const int status = run_with_outputs([&] {
    const rlimit limit{.rlim_cur = 8192, .rlim_max = 8192};
    setrlimit(RLIMIT_FSIZE, &limit);
    redirect(STDOUT_FILENO, "/dev/null");
    redirect(STDERR_FILENO, errors);
  });
  EXPECT_EQ(3, status);
  EXPECT_EQ("kemu: cannot write 't.wav': File too large\n",
            without_compile_counter(file_text(errors)));
  expect_complete("t.wav");
}

struct ClosedDescriptorCase {
  const char* what;
  int descriptor;
};

class ClosedDescriptor : public HostEdges,
                         public ::testing::WithParamInterface<ClosedDescriptorCase> {};

// A closed standard descriptor is /dev/null: no output file takes its number, and a started
// program finds /dev/null there too.
TEST_P(ClosedDescriptor, IsNullForKemuAndItsPrograms) {
  const int closed = GetParam().descriptor;
  write_text(
      at("t.kem"),
      "music \"O4A\"\nwait 10\nsystem readlink /proc/$PPID/fd/0 /proc/$PPID/fd/1 /proc/$PPID/fd/2 "
      ">fds.txt\n");
  const std::string here = directory_.string();
  const int status = exit_code(
      wait_status(start_kemu({"--headless", "--clock=virtual", "--sound-log=t.log", "t.kem"}, [&] {
        if (chdir(here.c_str()) != 0) _exit(126);
        redirect(STDOUT_FILENO, "/dev/null");
        redirect(STDERR_FILENO, "/dev/null");
        close(closed);
      })));
  EXPECT_EQ(0, status);
  EXPECT_TRUE(is_one_tone(file_text(at("t.log")))) << GetParam().what;
  EXPECT_EQ("/dev/null\n/dev/null\n/dev/null\n", file_text(at("fds.txt"))) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedDescriptor,
                         ::testing::Values(ClosedDescriptorCase{"standard input", 0},
                                           ClosedDescriptorCase{"standard output", 1},
                                           ClosedDescriptorCase{"standard error", 2}));

}  // namespace
}  // namespace kemu::testing
