// Where kemu meets Linux: failed writes to pipes and beyond the file size limit, closed
// standard descriptors, started programs and signals, deep and removed working directories.
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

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

std::uint32_t little_endian_u32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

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
  // The recording ends valid where the limit stopped it: its header describes its samples.
  const std::string wav = file_text(at("t.wav"));
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(0u, wav.size() % 2);
  EXPECT_EQ(wav.size() - 8, little_endian_u32(wav, 4));
  EXPECT_EQ(wav.size() - 44, little_endian_u32(wav, 40));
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

using Monotonic = std::chrono::steady_clock;

double seconds_since(Monotonic::time_point start) {
  return std::chrono::duration<double>(Monotonic::now() - start).count();
}

// The process number a started program wrote into `file`, once it is there (ten seconds at
// most: a busy machine may take its time to get there).
pid_t await_program_number(const fs::path& file) {
  for (int tries = 0; tries < 1000; ++tries) {
    const std::string text = file_text(file);
    if (!text.empty() && text.back() == '\n') return std::stoi(text);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

// The wait status of `child`, which is killed after thirty seconds.
int wait_status_within_limit(pid_t child) {
  const auto deadline = Monotonic::now() + std::chrono::seconds(30);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (Monotonic::now() > deadline) kill(child, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

// Seconds of sound in a WAV file of 16-bit mono at 44100 Hz.
double wav_seconds(const fs::path& file) {
  return static_cast<double>(file_text(file).size() - 44) / (2 * 44100);
}

struct StoppedProgramCase {
  const char* what;
  std::string program;  // a shell command line that writes its process number to p.txt
  int signal_number;    // sent to kemu once the program runs; 0 for none
  std::string option;
  int exit_code;   // see exit_code()
  double least_s;  // the shortest time from the signal (or the start) to kemu's end
};

class StoppedProgram : public HostEdges,
                       public ::testing::WithParamInterface<StoppedProgramCase> {};

// A signal to kemu or its time limit, while a started program runs, is passed on to the
// program's group: the program goes (SIGKILL after two seconds when it ignores SIGTERM), the
// recording ends at the moment of the event, and kemu ends as the event ends it in a wait.
TEST_P(StoppedProgram, EndsTheProgramAndKemu) {
  const StoppedProgramCase& c = GetParam();
  write_text(at("t.kem"), "music \"O4A\"\nsystem " + c.program + "\nz=7\ndebug z\n");
  const std::string here = directory_.string();
  const auto started = Monotonic::now();
  const pid_t kemu = start_kemu(
      {"--headless", "--clock=real", "--console-log=t.con", "--audio=t.wav", c.option, "t.kem"},
      [&] {
        if (chdir(here.c_str()) != 0) _exit(126);
        redirect(STDOUT_FILENO, "/dev/null");
        redirect(STDERR_FILENO, "/dev/null");
      });
  const pid_t program = await_program_number(at("p.txt"));
  ASSERT_GT(program, 0) << c.what;
  auto event = started;
  if (c.signal_number != 0) {
    event = Monotonic::now();
    kill(kemu, c.signal_number);
  }
  const double event_s = seconds_since(started) - seconds_since(event);
  const int status = wait_status_within_limit(kemu);
  const double ended_after_s = seconds_since(event);
  EXPECT_EQ(c.exit_code, exit_code(status)) << c.what;
  EXPECT_GE(ended_after_s, c.least_s) << c.what;
  EXPECT_LT(ended_after_s, c.least_s + 10) << c.what << ": the program's own end is far later";
  EXPECT_NE(0, kill(program, 0)) << c.what << ": the program is gone";
  EXPECT_EQ(std::string::npos, file_text(at("t.con")).find("z=7")) << c.what;
  EXPECT_LT(wav_seconds(at("t.wav")), std::max(event_s, c.least_s) + 1.0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoppedProgram,
    ::testing::Values(StoppedProgramCase{"SIGTERM", "echo $$ >p.txt; exec sleep 20", SIGTERM,
                                         "--keys=", 1000 + SIGTERM, 0.0},
                      StoppedProgramCase{"SIGHUP to a program that ignores SIGTERM",
                                         "trap '' TERM; echo $$ >p.txt; exec sleep 1000", SIGHUP,
                                         "--keys=", 1000 + SIGHUP, 2.0},
                      StoppedProgramCase{"--max-time", "echo $$ >p.txt; exec sleep 20", 0,
                                         "--max-time=1", 0, 1.0}));

// With a controlling terminal the program's group is its foreground while it runs: a Ctrl-C
// typed there ends the program alone, and the script goes on with the terminal back.
TEST_F(HostEdges, ProgramHasTheTerminalWhileItRuns) {
  write_text(at("t.kem"), "system echo $$ >p.txt; exec sleep 20\nz=7\ndebug z\n");
  int terminal = -1;
  const std::string here = directory_.string();
  const pid_t kemu = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (kemu == 0) {
    if (chdir(here.c_str()) != 0) _exit(126);
    execl(KEMU_BINARY, KEMU_BINARY, "--headless", "--clock=virtual", "--console-log=t.con", "t.kem",
          nullptr);
    _exit(127);
  }
  const pid_t program = await_program_number(at("p.txt"));
  ASSERT_GT(program, 0);
  EXPECT_EQ(program, tcgetpgrp(terminal));
  const char ctrl_c = 0x03;
  EXPECT_EQ(1, write(terminal, &ctrl_c, 1));
  const int status = wait_status_within_limit(kemu);
  EXPECT_EQ(0, exit_code(status));
  EXPECT_NE(std::string::npos, file_text(at("t.con")).find("z=7"));
  close(terminal);
}

// A directory `levels` directories of 90 characters below `base`, made through descriptors
// since its path is too long to name; the descriptor of the deepest is returned.
int make_deep_directory(const fs::path& base, int levels) {
  const std::string name(90, 'd');
  int directory = open(base.c_str(), O_RDONLY | O_DIRECTORY);
  for (int level = 0; level < levels; ++level) {
    mkdirat(directory, name.c_str(), 0755);
    const int below = openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(directory);
    directory = below;
  }
  return directory;
}

void write_at(int directory, const char* name, const std::string& text) {
  const int file = openat(directory, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_EQ(static_cast<ssize_t>(text.size()), write(file, text.data(), text.size()));
  close(file);
}

std::string read_at(int directory, const char* name) {
  const int file = openat(directory, name, O_RDONLY);
  std::string text(4096, '\0');
  const ssize_t got = file < 0 ? 0 : read(file, text.data(), text.size());
  close(file);
  text.resize(static_cast<std::size_t>(std::max<ssize_t>(0, got)));
  return text;
}

// In a working directory whose path is longer than PATH_MAX (5,000 characters) every file
// statement works: write and read a variable file, list the five files there (the script,
// the data, the variable file, the console log and zorva's output), start zorva on a file.
TEST_F(HostEdges, DeepWorkingDirectoryWorks) {
  const int deep = make_deep_directory(directory_, 55);
  ASSERT_GE(deep, 0);
  write_at(deep, "t.kem",
           "defm 3\na=1\nwrite deep.val,a,a\nread deep.val,b,b\ndebug b\nfile$=*.*\nn=fcnt\n"
           "debug n\nchild zorva n.txt\nx=z(1)\ndebug x\n");
  write_at(deep, "n.txt", "42\n");
  const fs::path errors = at("err");
  const std::string path = std::string(ZORVA_DIRECTORY) + ":/usr/bin:/bin";
  const int status =
      exit_code(wait_status(start_kemu({"--headless", "--clock=virtual", "--console=off",
                                        "--console-log=t.con", "--screenshot=s.pbm", "t.kem"},
                                       [&] {
                                         if (fchdir(deep) != 0) _exit(126);
                                         redirect(STDOUT_FILENO, "zorva.txt");
                                         redirect(STDERR_FILENO, errors);
                                         setenv("PATH", path.c_str(), 1);
                                       })));
  EXPECT_EQ(0, status) << file_text(errors);
  EXPECT_EQ("b=1\r\nn=5\r\nx=42\r\n\r\nthankyou\r\n", read_at(deep, "t.con"));
  EXPECT_EQ("", read_at(deep, "zorva.txt"));
  EXPECT_EQ(std::string("KM\x01\x00", 4), read_at(deep, "deep.val"));
  EXPECT_EQ("P4\n", read_at(deep, "s.pbm").substr(0, 3)) << "the screenshot is saved there";
  close(deep);
  // A tree too deep for a path is removed by rm, which walks it through descriptors.
  EXPECT_EQ(0, std::system(("rm -rf " + (directory_ / std::string(90, 'd')).string()).c_str()));
}

struct RemovedDirectoryCase {
  const char* what;
  std::vector<std::string> arguments;  // @ stands for the test's directory
  int exit_code;
  std::string console;
  std::string errors;
};

class RemovedDirectory : public HostEdges,
                         public ::testing::WithParamInterface<RemovedDirectoryCase> {};

// Started in a directory that was removed, kemu runs a script named by its absolute path
// (names relative to the gone directory name no file), and refuses a mount relative to it.
TEST_P(RemovedDirectory, RunsOrRefusesClearly) {
  const RemovedDirectoryCase& c = GetParam();
  write_text(at("t.kem"), "a=1\ndebug a\nread r.val,a,a\n");
  fs::create_directories(at("gone"));
  std::vector<std::string> arguments = {"--headless", "--clock=virtual", "--console=off",
                                        "--console-log=" + at("t.con").string()};
  for (const std::string& argument : c.arguments)
    arguments.push_back(std::regex_replace(argument, std::regex("@"), directory_.string()));
  const fs::path errors = at("err");
  const std::string gone = at("gone").string();
  const int status = exit_code(wait_status(start_kemu(arguments, [&] {
    if (chdir(gone.c_str()) != 0 || rmdir(gone.c_str()) != 0) _exit(126);
    redirect(STDERR_FILENO, errors);
  })));
  EXPECT_EQ(c.exit_code, status) << c.what;
  EXPECT_EQ(std::regex_replace(c.console, std::regex("@"), directory_.string()),
            file_text(at("t.con")))
      << c.what;
  EXPECT_EQ(std::regex_replace(c.errors, std::regex("@"), directory_.string()), file_text(errors))
      << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemovedDirectory,
    ::testing::Values(
        RemovedDirectoryCase{
            "absolute script path",
            {"@/t.kem"},
            4,
            "a=1\r\n\r\n@/t.kem 3:Cannot open a variable file.\r\n\r\nthankyou\r\n",
            "kemu: @/t.kem:3: read: cannot open the variable file 'r.val'\n"
},
        RemovedDirectoryCase{"relative script name",
                             {"t.kem"},
                             4,
                             "cannot open file ---> t.kem\r\n\r\nthankyou\r\n",
                             "kemu: t.kem: cannot open the script: No such file or directory\n"},
        RemovedDirectoryCase{"relative mount",
                             {"--mount=D:rel", "@/t.kem"},
                             2,
                             "",
                             "kemu: --mount=D:rel: no such directory\n"}));

}  // namespace
}  // namespace kemu::testing
