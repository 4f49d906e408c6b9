// Runs the golden end-to-end cases: every folder tests/e2e/<area>/<case>/ holds `args`
// (one kemu argument a line), an optional `input/` copied into a fresh working directory,
// and `expected/` with the console bytes, standard output, standard error, exit status and
// the files the run leaves behind. kemu runs headless on the virtual clock. Output is kept
// under the build tree with a note of each difference; KEMU_E2E_UPDATE=1 rewrites the
// expected files instead of comparing (check every one by hand before committing it).
//
// The cases of the zorva area that run kemu run twice: as written, with the zorva program,
// and with --built-in-programs, with the reader built into kemu; both must give the same.
//
// Optional files of a case: `program` holding "zorva" runs the data bank reader with the
// args alone instead of kemu; `env` holds NAME=VALUE lines set for the run (a NAME alone
// unsets it). Every run has the directories of kemu, zorva and the stand-in child program
// first on PATH, no COMSPEC, KEMU_SHARED_SERVICE or display unless `env` sets them, and
// XDG_CONFIG_HOME in the case's output folder, which holds no config file. In args,
// env and the expected files, @KEMU@, @ZORVA@, @STAND_IN@ and @WORK@ stand for the
// programs' paths and the working directory.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr auto run_time_limit = std::chrono::seconds(30);

struct CaseRun {
  std::string console;
  std::string standard_output;
  std::string standard_error;
  int status = -1;
  std::map<std::string, std::string> files;
};

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

void write_file(const fs::path& path, const std::string& contents) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

std::vector<std::string> read_lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Every regular file under `root`, by relative path.
std::map<std::string, std::string> files_under(const fs::path& root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), root).string()] = read_file(entry);
  }
  return files;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Visible form of bytes for a failure message.
std::string escaped(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c == '\r')
      shown += "\\r";
    else if (c == '\n')
      shown += "\\n\n";
    else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else
      shown += static_cast<char>(c);
  }
  return shown;
}

int wait_with_limit(pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + run_time_limit;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The placeholders and what they stand for in one run.
std::vector<std::pair<std::string, std::string>> placeholders(const fs::path& work) {
  return {
      {"@KEMU@",     KEMU_BINARY   },
      {"@ZORVA@",    ZORVA_BINARY  },
      {"@STAND_IN@", STAND_IN_CHILD},
      {"@WORK@",     work.string() }
  };
}

std::string with_values(std::string text, const fs::path& work) {
  for (const auto& [name, value] : placeholders(work))
    text = replace_all(text, name, value);
  return text;
}

std::string with_placeholders(std::string text, const fs::path& work) {
  for (const auto& [name, value] : placeholders(work))
    text = replace_all(text, value, name);
  return text;
}

// The environment changes of a run: PATH first, then the case's own lines.
std::vector<std::string> environment_lines(const fs::path& case_dir, const fs::path& work) {
  const char* path = std::getenv("PATH");
  std::vector<std::string> lines = {"PATH=" + fs::path(KEMU_BINARY).parent_path().string() + ":" +
                                        fs::path(ZORVA_BINARY).parent_path().string() + ":" +
                                        fs::path(STAND_IN_CHILD).parent_path().string() + ":" +
                                        (path ? path : "/usr/bin:/bin"),
                                    "COMSPEC", "KEMU_SHARED_SERVICE",
                                    // No display: a kemu the script starts runs headless.
                                    "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                    // No config file of the user's.
                                    "XDG_CONFIG_HOME=" + (work.parent_path() / "config").string()};
  for (const std::string& line : read_lines(case_dir / "env"))
    lines.push_back(with_values(line, work));
  return lines;
}

void apply_environment(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos)
      unsetenv(line.c_str());
    else
      setenv(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str(), 1);
  }
}

int run_program(const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment, const fs::path& work,
                const fs::path& out) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(work.c_str()) != 0) _exit(127);
    apply_environment(environment);
    std::freopen("/dev/null", "rb", stdin);
    std::freopen((out / "stdout").c_str(), "wb", stdout);
    std::freopen((out / "stderr").c_str(), "wb", stderr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return wait_with_limit(child);
}

// A case's name, and how it is run.
struct CaseChoice {
  std::string name;
  bool built_in_programs = false;
};

constexpr std::string_view built_in_suffix = " with the built-in reader";

CaseChoice case_choice(const std::string& parameter) {
  if (!parameter.ends_with(built_in_suffix)) return {parameter};
  return {parameter.substr(0, parameter.size() - built_in_suffix.size()), true};
}

CaseRun run_case(const fs::path& case_dir, const fs::path& out, bool built_in_programs) {
  fs::remove_all(out);
  const fs::path work = out / "work";
  fs::create_directories(work);
  if (fs::exists(case_dir / "input")) {
    // Links stay links, so a case can hold one that leads out of its folder.
    fs::copy(case_dir / "input", work,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  const std::vector<std::string> program = read_lines(case_dir / "program");
  std::vector<std::string> arguments = {KEMU_BINARY, "--headless", "--clock=virtual",
                                        "--console=off",
                                        "--console-log=" + (out / "console").string()};
  if (!program.empty() && program.front() == "zorva") arguments = {ZORVA_BINARY};
  if (built_in_programs) arguments.push_back("--built-in-programs");
  for (const std::string& line : read_lines(case_dir / "args"))
    arguments.push_back(with_values(line, work));
  CaseRun run;
  run.status = run_program(arguments, environment_lines(case_dir, work), work, out);
  run.console = read_file(out / "console");
  run.standard_output = read_file(out / "stdout");
  run.standard_error = read_file(out / "stderr");
  run.files = files_under(work);
  for (const auto& [name, contents] : files_under(case_dir / "input")) {
    auto left = run.files.find(name);
    if (left != run.files.end() && left->second == contents) run.files.erase(left);
  }
  write_file(out / "status", std::to_string(run.status) + "\n");
  return run;
}

std::string expected_text(const fs::path& expected, const std::string& name, const fs::path& work) {
  const fs::path path = expected / name;
  if (!fs::exists(path)) return {};
  return with_values(read_file(path), work);
}

void update_expected(const fs::path& expected, const CaseRun& run, const fs::path& work) {
  fs::remove_all(expected);
  auto keep = [&](const std::string& name, const std::string& contents) {
    if (!contents.empty()) write_file(expected / name, with_placeholders(contents, work));
  };
  keep("console", run.console);
  keep("stdout", run.standard_output);
  keep("stderr", run.standard_error);
  if (run.status != 0) write_file(expected / "status", std::to_string(run.status) + "\n");
  for (const auto& [name, contents] : run.files)
    write_file(expected / "files" / name, contents);
}

void compare_stream(const std::string& what, const std::string& expected,
                    const std::string& actual) {
  EXPECT_EQ(expected, actual) << what << " differs.\nexpected:\n"
                              << escaped(expected) << "\nactual:\n"
                              << escaped(actual);
}

void compare(const fs::path& expected, const CaseRun& run, const fs::path& work) {
  compare_stream("console", expected_text(expected, "console", work), run.console);
  compare_stream("standard output", expected_text(expected, "stdout", work), run.standard_output);
  compare_stream("standard error", expected_text(expected, "stderr", work), run.standard_error);
  const std::string status = expected_text(expected, "status", work);
  EXPECT_EQ(status.empty() ? 0 : std::stoi(status), run.status) << "exit status differs";
  const auto expected_files = files_under(expected / "files");
  for (const auto& [name, contents] : expected_files) {
    auto actual = run.files.find(name);
    if (actual == run.files.end())
      ADD_FAILURE() << "file " << name << " was not written";
    else
      compare_stream("file " + name, contents, actual->second);
  }
  for (const auto& [name, contents] : run.files) {
    if (!expected_files.contains(name)) ADD_FAILURE() << "unexpected file " << name;
  }
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(E2E_CASES_DIR)) {
    if (entry.is_regular_file() && entry.path().filename() == "args") {
      const fs::path case_dir = entry.path().parent_path();
      const std::string name = fs::relative(case_dir, E2E_CASES_DIR).string();
      names.push_back(name);
      if (name.starts_with("zorva/") && !fs::exists(case_dir / "program"))
        names.push_back(name + std::string(built_in_suffix));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

class EndToEnd : public testing::TestWithParam<std::string> {};

TEST_P(EndToEnd, MatchesExpectedOutput) {
  const CaseChoice choice = case_choice(GetParam());
  const fs::path case_dir = fs::path(E2E_CASES_DIR) / choice.name;
  const fs::path out = fs::path(E2E_ACTUAL_DIR) / GetParam();
  const CaseRun run = run_case(case_dir, out, choice.built_in_programs);
  const char* update = std::getenv("KEMU_E2E_UPDATE");
  if (update && std::string(update) == "1" && !choice.built_in_programs) {
    update_expected(case_dir / "expected", run, out / "work");
    GTEST_SKIP() << "expected output rewritten";
  }
  compare(case_dir / "expected", run, out / "work");
}

std::string test_name(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, testing::ValuesIn(case_names()), test_name);

}  // namespace
