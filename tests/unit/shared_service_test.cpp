// Tests of the shared variable service on both back ends (the memfd across processes, where
// a stand-in child reaches the interpreter's numeric block too, and the in-process one):
// clients reach the block, nested services hide and restore each other; and on Linux,
// descriptors that are not ours read as an absent service.
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/shared/in_process_channels.h"
#include "platform/shared/shared_channel.h"
#include "vars/shared_service.h"
#include "vars/variable_store.h"

// Publishes numeric variables and file state through a SharedServiceServer and reads and changes
// them through clients, both in this process and in a spawned child. A server is installed, a
// VariableStore takes it as its numeric home, and set_extra_count then makes the block that
// clients attach to. On the memfd back end an environment variable holds the object's descriptor
// number, so the fixtures save and restore that variable. Stores that use a server release their
// block with set_extra_count(-1) before that server is withdrawn or destroyed. The last tests put
// forged descriptors in the variable.
extern char** environ;

namespace kemu::vars {
namespace {

constexpr char variable[] = "KEMU_SHARED_SERVICE";
constexpr char object_name[] = "kemu-shared-service";
// Extra variables follow the letter variables in one index range. With 26 letters the first extra
// has index 26, and first_extra + 99 is the 125 passed to the child as text.
constexpr std::int16_t first_extra = letter_variable_count;

struct ChildResult {
  int exit_status = -1;  // -1 unless the child exited normally
  std::string output;
};

// Runs the stand-in child with `flags` in this process's environment, collecting stdout.
ChildResult run_child(const std::vector<std::string>& flags) {
  int pipe_ends[2];
  // The child is to get the write end as its stdout only. The copy made by dup2 stays open across
  // exec, while both original descriptors close there.
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  std::vector<std::string> words{STAND_IN_CHILD};
  words.insert(words.end(), flags.begin(), flags.end());
  std::vector<char*> argv;
  // argv points into the strings of `words`, so `words` must be complete before this loop: adding
  // to it later could move the strings and leave the pointers dangling.
  for (std::string& word : words)
    argv.push_back(word.data());
  // posix_spawn finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, STAND_IN_CHILD, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its own write end before reading. While it is open, read never reports
  // the end of the data and the loop below would hang.
  close(pipe_ends[1]);
  ChildResult result;
  char buffer[256];
  // The output is read to its end before waitpid. In the other order, a child that filled the pipe
  // would block on writing while this process waited for it to exit.
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    result.output.append(buffer, static_cast<std::size_t>(got));
  close(pipe_ends[0]);
  int status = 0;
  // After a failed spawn there is no child to wait for, so exit_status keeps its -1; a child ended
  // by a signal leaves it at -1 too.
  if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    result.exit_status = WEXITSTATUS(status);
  return result;
}

// A descriptor number, closed when the test is done with it if the test owns it.
class Descriptor {
 public:
  explicit Descriptor(int number, bool owned = true) : number_(number), owned_(owned) {}
  ~Descriptor() {
    if (owned_ && number_ >= 0) close(number_);
  }
  // A copy would close the same number a second time, perhaps after it had been given to another
  // file.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int number() const { return number_; }

 private:
  int number_;
  bool owned_;
};

// Each test starts without the variable and leaves it as it found it.
class ServiceEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied into a string before unsetenv, as the pointer from getenv refers to the
    // environment itself and may not outlast the change.
    if (const char* value = std::getenv(variable)) saved_ = value;
    unsetenv(variable);
  }
  // This runs even when an ASSERT ends the test body early, so a value set by one test does not
  // reach the next.
  void TearDown() override {
    if (saved_) {
      setenv(variable, saved_->c_str(), 1);
    } else {
      unsetenv(variable);
    }
  }

  static void name_descriptor(int number) { setenv(variable, std::to_string(number).c_str(), 1); }
  static std::optional<std::string> variable_value() {
    const char* value = std::getenv(variable);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }

 private:
  std::optional<std::string> saved_;
};

class SharedServiceOnLinux : public ServiceEnvironment {};

enum class BackEnd { memfd, in_process };

// The tests of this fixture run on each back end; the stand-in child only reaches the memfd.
class SharedService : public ServiceEnvironment, public ::testing::WithParamInterface<BackEnd> {
 protected:
  // The in-process channels belong to the fixture, so each test gets its own.
  platform::SharedChannels& channels() {
    if (GetParam() == BackEnd::memfd) return platform::memfd_shared_channels();
    return in_process_;
  }
  bool across_processes() const { return GetParam() == BackEnd::memfd; }
  // What the stand-in child prints with `flags`: `expected` on the memfd back end, where it
  // reaches the service; nothing is run on the in-process one.
  void expect_child_output(const std::vector<std::string>& flags, const std::string& expected) {
    if (across_processes()) {
      EXPECT_EQ(run_child(flags).output, expected);
    }
  }

  // An absent service reads as version 0, counts of -1 and null pointers, which sets it apart from
  // a new service, whose counts are 0. A failed attach must also leave the store without extras
  // and refusing writes, even to index 0.
  void expect_absent_here(const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(client.find_service(), 0);
    EXPECT_EQ(client.read_numeric_count(), -1);
    EXPECT_EQ(client.read_numeric_block(), nullptr);
    EXPECT_EQ(client.read_file_count(), -1);
    EXPECT_EQ(client.read_file_list_anchor(), nullptr);
    VariableStore store;
    EXPECT_EQ(client.attach_numeric_variables(store), -1);
    EXPECT_EQ(store.extra_count(), 0);
    EXPECT_FALSE(store.set_numeric(0, 1));
    expect_child_output({"--service", "--set=0:1"}, "absent\nattach failed\n");
  }

  // This member must stay above `client`: members are built in the order of their declaration, and
  // the initializer of `client` calls channels(), which may return a reference to this one.
  // Calling GetParam() that early works because gtest sets the parameter before it builds the
  // fixture.
  platform::InProcessSharedChannels in_process_;
  SharedServiceClient client{channels()};
};

// Makes the checks of expect_absent_here through the free functions, which take no channels. The
// child still exits with 0: finding no service is a result it prints, not an error.
void expect_absent(const char* what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(find_shared_service(), 0);
  EXPECT_EQ(read_numeric_count(), -1);
  EXPECT_EQ(read_numeric_block(), nullptr);
  EXPECT_EQ(read_file_count(), -1);
  VariableStore store;
  EXPECT_EQ(attach_numeric_variables(store), -1);
  EXPECT_EQ(store.extra_count(), 0);
  EXPECT_FALSE(store.set_numeric(0, 1));
  const ChildResult child = run_child({"--service", "--set=0:1"});
  EXPECT_EQ(child.exit_status, 0);
  EXPECT_EQ(child.output, "absent\nattach failed\n");
}

TEST_F(SharedServiceOnLinux, ChildWritesTheInterpretersWords) {
  SharedServiceServer server;
  ASSERT_TRUE(server.install());
  VariableStore store;
  store.set_numeric_home(&server);
  // 100 extras after the 26 letters make 126 words, so the valid indices are 0 to 125.
  ASSERT_EQ(store.set_extra_count(100), 0);
  ASSERT_TRUE(store.set_numeric(0, 7));
  ASSERT_TRUE(store.set_numeric(first_extra + 99, -300));

  // A successful --set prints nothing, so the expected output holds only the version line, the two
  // values read and the two refusals. Both sides of the range are tried: 126 is one past the end
  // and -1 one before the start.
  const ChildResult child =
      run_child({"--service", "--get=0", "--get=125", "--set=26:1234", "--set=125:-2",
                 "--set=126:9", "--set=-1:9", "--set=3:70000", "--set=4:-32769"});
  EXPECT_EQ(child.exit_status, 0);
  EXPECT_EQ(child.output, "version=18 count=100\n0=7\n125=-300\nrefused 126\nrefused -1\n");

  struct Word {
    std::int16_t index;
    std::int16_t value;
  };
  // The out-of-range values wrap to 16 bits: 70000 - 65536 = 4464 and -32769 + 65536 = 32767.
  // Reading index 126 gives 0.
  const Word words[] = {
      {0,   7    },
      {3,   4464 }, // 70000 keeps its low 16 bits
      {4,   32767},
      {26,  1234 },
      {125, -2   },
      {126, 0    }, // outside the block: refused
  };
  for (const Word& word : words)
    EXPECT_EQ(store.get_numeric(word.index), word.value) << "index " << word.index;
  EXPECT_EQ(server.numeric_count(), 100);
  store.set_extra_count(-1);
}

TEST_F(SharedServiceOnLinux, ChildStatusAndTextComeBack) {
  // The child handles its flags from left to right, so --exit=3 ends it before the second --print.
  const ChildResult printed = run_child({"--print=hello world", "--exit=3", "--print=never"});
  EXPECT_EQ(printed.exit_status, 3);
  EXPECT_EQ(printed.output, "hello world\n");
  // An unknown flag and a --set without a value both end in status 2, which differs from the -1 of
  // a child that could not be run.
  EXPECT_EQ(run_child({"--bogus"}).exit_status, 2);
  EXPECT_EQ(run_child({"--set=26"}).exit_status, 2);
}

// What a child finds depends on what the interpreter published, read in its own process too.
TEST_P(SharedService, PublishedValuesReachClients) {
  SharedServiceServer server(channels());
  ASSERT_TRUE(server.install());
  // The version is 0x12 here and "version=18" in the child's output: the same number, printed in
  // decimal.
  EXPECT_EQ(client.find_service(), 0x12);
  // A new server's record is all zero: count 0 and no block, so attach fails.
  EXPECT_EQ(client.read_numeric_count(), 0);
  EXPECT_EQ(client.read_numeric_block(), nullptr);
  EXPECT_EQ(client.read_file_count(), 0);
  VariableStore unattached;
  EXPECT_EQ(client.attach_numeric_variables(unattached), -1);

  // The file count is unsigned. 0xFFFF has to come back as 65535 and stay distinct from -1, which
  // stands for an absent service.
  const std::uint16_t file_counts[] = {1, 0x7FFF, 0xFFFF};
  for (const std::uint16_t count : file_counts) {
    server.publish_file_count(count);
    EXPECT_EQ(client.read_file_count(), count);
    EXPECT_EQ(server.file_count(), count);
  }

  VariableStore store;
  store.set_numeric_home(&server);
  ASSERT_EQ(store.set_extra_count(5), 0);
  std::int16_t* const block = client.read_numeric_block();
  ASSERT_NE(block, nullptr);
  // A client may also write through the raw pointer. Five extras give indices 0 to 30, so this is
  // the last word of the block.
  block[first_extra + 4] = 99;
  EXPECT_EQ(store.get_numeric(first_extra + 4), 99);
  expect_child_output({"--service"}, "version=18 count=5\n");
  store.set_extra_count(-1);
}

// An attached store works on the interpreter's words in this process as well.
TEST_P(SharedService, AttachedStoreSharesTheWords) {
  SharedServiceServer server(channels());
  ASSERT_TRUE(server.install());
  VariableStore store;
  store.set_numeric_home(&server);
  ASSERT_EQ(store.set_extra_count(10), 0);
  ASSERT_TRUE(store.set_numeric(3, 42));

  VariableStore attached;
  ASSERT_EQ(client.attach_numeric_variables(attached), 0);
  EXPECT_EQ(attached.extra_count(), 10);
  EXPECT_EQ(attached.get_numeric(3), 42);
  EXPECT_TRUE(attached.set_numeric(first_extra + 9, 11));
  // An attached store takes its limit from the shared block: with 10 extras index 35 is the last
  // one, and 36 is refused.
  EXPECT_FALSE(attached.set_numeric(first_extra + 10, 11));
  EXPECT_EQ(store.get_numeric(first_extra + 9), 11);

  // The attached block stays mapped after the service is gone and a client noticed it.
  store.set_extra_count(-1);
  server.withdraw();
  EXPECT_EQ(client.find_service(), 0);
  // Releasing the block and withdrawing the server do not clear the words under an attached store;
  // it keeps 42 and can still be written.
  EXPECT_EQ(attached.get_numeric(3), 42);
  EXPECT_TRUE(attached.set_numeric(3, 43));
  EXPECT_EQ(attached.get_numeric(3), 43);
}

TEST_P(SharedService, AttachFailsOnceTheBlocksAreReleased) {
  SharedServiceServer server(channels());
  ASSERT_TRUE(server.install());
  VariableStore store;
  store.set_numeric_home(&server);
  ASSERT_EQ(store.set_extra_count(100), 0);
  ASSERT_EQ(store.set_extra_count(-1), 0);

  EXPECT_EQ(server.numeric_count(), -1);
  // Releasing the block does not end the service. Clients still find the version, but the count is
  // now -1, where a server that never had a block shows 0.
  EXPECT_EQ(client.find_service(), 0x12);
  EXPECT_EQ(client.read_numeric_count(), -1);
  EXPECT_EQ(client.read_numeric_block(), nullptr);
  VariableStore unattached;
  EXPECT_EQ(client.attach_numeric_variables(unattached), -1);
  expect_child_output({"--service", "--set=0:1"}, "version=18 count=-1\nattach failed\n");
}

TEST_P(SharedService, NestedServiceHidesTheOuterOneUntilWithdrawn) {
  // The variable may be unset, hold text, or hold a number that was not put there by a server.
  // Whichever it was, the outer server has to put it back unchanged when it is withdrawn.
  const std::optional<std::string> previous_values[] = {std::nullopt, "abc", "12345"};
  for (const std::optional<std::string>& previous : previous_values) {
    SCOPED_TRACE(previous.value_or("(unset)"));
    if (previous) setenv(variable, previous->c_str(), 1);
    SharedServiceServer outer(channels());
    ASSERT_TRUE(outer.install());
    VariableStore outer_store;
    outer_store.set_numeric_home(&outer);
    ASSERT_EQ(outer_store.set_extra_count(100), 0);
    const std::optional<std::string> outer_value = variable_value();
    {
      SharedServiceServer inner(channels());
      ASSERT_TRUE(inner.install());
      // The variable is compared on the memfd back end only, where it tells which object is
      // current; the inner server must have replaced the outer one's value.
      if (across_processes()) {
        EXPECT_NE(variable_value(), outer_value);
      }
      VariableStore inner_store;
      inner_store.set_numeric_home(&inner);
      ASSERT_EQ(inner_store.set_extra_count(5), 0);
      expect_child_output({"--service"}, "version=18 count=5\n");
      VariableStore program_store;
      ASSERT_EQ(client.attach_numeric_variables(program_store), 0);
      // Index 30 is the last word of the inner block (26 letters + 5 extras) and also exists in
      // the outer one. Finding 8 in the inner store and 0 in the outer store shows that the blocks
      // are separate.
      EXPECT_TRUE(program_store.set_numeric(30, 8));
      EXPECT_EQ(client.read_numeric_count(), 5);
      EXPECT_EQ(inner_store.get_numeric(30), 8);
      EXPECT_EQ(outer_store.get_numeric(30), 0);
      // The inner server is not withdrawn by a call. Leaving this scope destroys it, and that
      // alone must bring the outer service back for the checks below.
      inner_store.set_extra_count(-1);
    }
    if (across_processes()) {
      EXPECT_EQ(variable_value(), outer_value);
    }
    EXPECT_EQ(client.read_numeric_count(), 100);
    expect_child_output({"--service", "--get=30"}, "version=18 count=100\n30=0\n");
    outer_store.set_extra_count(-1);
    outer.withdraw();
    if (across_processes()) {
      EXPECT_EQ(variable_value(), previous);
    }
    // The previous value is in the variable again by now, so it is cleared to let the next round
    // start from an unset one.
    unsetenv(variable);
  }
}

// While it lasts, no new descriptor can be had: the soft limit sits at the lowest free number.
class DescriptorShortage {
 public:
  DescriptorShortage() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    // dup returns the lowest free number, and closing it frees it again. If 0 to 6 are open, this
    // gives 7, and a limit of 7 allows only the numbers 0 to 6, all in use. Descriptors already
    // open go on working.
    const int lowest_free = dup(STDERR_FILENO);
    close(lowest_free);
    rlimit tight = saved_;
    // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can raise
    // the soft one again without special rights.
    tight.rlim_cur = static_cast<rlim_t>(lowest_free);
    setrlimit(RLIMIT_NOFILE, &tight);
  }
  ~DescriptorShortage() { setrlimit(RLIMIT_NOFILE, &saved_); }
  DescriptorShortage(const DescriptorShortage&) = delete;
  DescriptorShortage& operator=(const DescriptorShortage&) = delete;

 private:
  rlimit saved_{};
};

// An interpreter whose service cannot be made hides the outer one from its own children.
TEST_F(SharedServiceOnLinux, FailedInstallHidesTheOuterService) {
  SharedServiceServer outer;
  ASSERT_TRUE(outer.install());
  VariableStore outer_store;
  outer_store.set_numeric_home(&outer);
  ASSERT_EQ(outer_store.set_extra_count(100), 0);
  const std::optional<std::string> outer_value = variable_value();
  {
    SharedServiceServer inner;
    {
      // The shortage must end before the checks below, since run_child needs descriptors for its
      // pipe.
      const DescriptorShortage shortage;
      EXPECT_FALSE(inner.install());
    }
    EXPECT_FALSE(inner.installed());
    // The variable is removed, not left at the outer value; otherwise children of the inner
    // interpreter would reach the outer interpreter's variables.
    EXPECT_EQ(variable_value(), std::nullopt);
    expect_absent("failed install");
    VariableStore inner_store;
    inner_store.set_numeric_home(&inner);
    // The failed server still serves as a numeric home: its own store gets a working block that
    // clients cannot see.
    ASSERT_EQ(inner_store.set_extra_count(5), 0);
    EXPECT_TRUE(inner_store.set_numeric(30, 1));
    EXPECT_EQ(inner.numeric_count(), 5);
    inner_store.set_extra_count(-1);
  }
  // Destroying the inner server restores the outer value even though its install failed.
  EXPECT_EQ(variable_value(), outer_value);
  EXPECT_EQ(run_child({"--service", "--get=30"}).output, "version=18 count=100\n30=0\n");
  outer_store.set_extra_count(-1);
}

TEST_P(SharedService, RecordSurvivesReinstall) {
  SharedServiceServer server(channels());
  ASSERT_TRUE(server.install());
  VariableStore store;
  store.set_numeric_home(&server);
  ASSERT_EQ(store.set_extra_count(100), 0);
  server.publish_file_count(7);
  server.publish_file_list(true);
  // A program may set the spare address; it is kept like the rest.
  const std::shared_ptr<platform::SharedObject> first = channels().find();
  ASSERT_NE(first, nullptr);
  first->record.spare_address = 0x1234;
  ASSERT_EQ(store.set_extra_count(-1), 0);
  server.withdraw();
  // The object is gone for clients, but the server keeps the record's contents itself and still
  // answers with the released count of -1 and the file count of 7.
  EXPECT_FALSE(server.installed());
  EXPECT_EQ(client.find_service(), 0);
  EXPECT_EQ(server.numeric_count(), -1);
  EXPECT_EQ(server.file_count(), 7);

  ASSERT_TRUE(server.install());
  EXPECT_TRUE(server.installed());
  // A first install shows a count of 0. The -1 here was recorded before the withdrawal and has
  // been carried into the new object.
  EXPECT_EQ(client.read_numeric_count(), -1);
  EXPECT_EQ(client.read_file_count(), 7);
  const std::shared_ptr<platform::SharedObject> second = channels().find();
  ASSERT_NE(second, nullptr);
  // This reference points into the object held by `second`, which has to stay alive until the last
  // check of the anchor.
  const platform::SharedRecord& record = second->record;
  EXPECT_NE(record.file_list_anchor, 0u);
  EXPECT_EQ(record.spare_address, 0x1234u);
  VariableStore program_store;
  EXPECT_EQ(client.attach_numeric_variables(program_store), -1);

  // The store still has the server as its home, so its new block lands in the reinstalled object,
  // and program_store, refused a moment ago, can now attach.
  ASSERT_EQ(store.set_extra_count(3), 0);
  EXPECT_EQ(client.read_numeric_count(), 3);
  EXPECT_EQ(client.attach_numeric_variables(program_store), 0);
  EXPECT_EQ(program_store.extra_count(), 3);
  server.publish_file_list(false);
  EXPECT_EQ(record.file_list_anchor, 0u);
  store.set_extra_count(-1);
}

TEST_P(SharedService, InstallingTwiceKeepsTheFirstObject) {
  SharedServiceServer server(channels());
  ASSERT_TRUE(server.install());
  const std::optional<std::string> value = variable_value();
  // The mark is written into the object directly, without telling the server, so a second install
  // that started from a fresh record would lose it.
  channels().find()->record.spare_address = 0x55;
  ASSERT_TRUE(server.install());
  EXPECT_EQ(variable_value(), value);
  EXPECT_EQ(channels().find()->record.spare_address, 0x55u);
  server.withdraw();
  EXPECT_EQ(variable_value(), std::nullopt);
  EXPECT_EQ(channels().find(), nullptr);
  // A second withdrawal must change nothing: there is no object left to remove and no earlier
  // value left to restore.
  server.withdraw();
  EXPECT_EQ(variable_value(), std::nullopt);
  EXPECT_EQ(channels().find(), nullptr);
}

// Without an installed service the store still finds room, and the counts are still kept.
TEST_P(SharedService, ServerWithoutServiceStillHoldsTheBlock) {
  SharedServiceServer server(channels());
  VariableStore store;
  store.set_numeric_home(&server);
  // The largest block is used to reach the upper limit: numeric_area() is measured in words, and
  // its last index, max_numeric_words - 1, must still be writable.
  ASSERT_EQ(store.set_extra_count(static_cast<std::int16_t>(max_extra_count)), 0);
  EXPECT_EQ(server.numeric_area().size(), max_numeric_words);
  EXPECT_TRUE(store.set_numeric(static_cast<std::int16_t>(max_numeric_words - 1), 5));
  EXPECT_EQ(store.get_numeric(static_cast<std::int16_t>(max_numeric_words - 1)), 5);
  EXPECT_EQ(server.numeric_count(), max_extra_count);
  EXPECT_FALSE(server.installed());
  expect_absent_here("not installed");
  store.set_extra_count(-1);
  EXPECT_EQ(server.numeric_count(), -1);
}

TEST_F(SharedServiceOnLinux, WithdrawLeavesNoDescriptorOrMapping) {
  // Each line of /proc/self/maps is one mapping, and that of a memfd carries the name it was
  // created with, so counting lines with the object's name counts its mappings.
  const auto count_lines = [](const char* path) {
    std::ifstream maps(path);
    int lines = 0;
    for (std::string line; std::getline(maps, line);)
      lines += line.find(object_name) != std::string::npos;
    return lines;
  };
  const auto count_descriptors = [] {
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      // The link of a memfd descriptor also contains its name. The overload with an error code
      // returns an empty path for a link that cannot be read, where the other one would throw and
      // end the test.
      const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
      found += target.find(object_name) != std::string::npos;
    }
    return found;
  };
  // One attached store keeps exactly one mapping.
  SharedServiceServer kept;
  ASSERT_TRUE(kept.install());
  VariableStore kept_store;
  kept_store.set_numeric_home(&kept);
  ASSERT_EQ(kept_store.set_extra_count(1), 0);
  // This store lives to the end of the test, so its mapping is the one expected in the final
  // count. No descriptor is expected, as a mapping stays valid after its descriptor is closed.
  VariableStore attached;
  ASSERT_EQ(attach_numeric_variables(attached), 0);
  kept_store.set_extra_count(-1);
  kept.withdraw();

  // Each round destroys its server by leaving the scope. Twenty rounds make a leak of even one
  // mapping or descriptor a round show clearly in the counts.
  for (int round = 0; round < 20; ++round) {
    SharedServiceServer server;
    ASSERT_TRUE(server.install());
    ASSERT_EQ(find_shared_service(), 0x12);
    ASSERT_EQ(run_child({"--service"}).output, "version=18 count=0\n");
  }
  EXPECT_EQ(find_shared_service(), 0);
  EXPECT_EQ(run_child({"--service"}).output, "absent\n");
  EXPECT_EQ(count_lines("/proc/self/maps"), 1);
  EXPECT_EQ(count_descriptors(), 0);
}

// How a forged descriptor is made; each case differs from a valid object in one thing.
enum class Forgery { memfd, unsealed_memfd, read_only_memfd, ordinary_file, pipe, closed };

// `size` is the length given to the file and is independent of the record's fields. The pipe and
// closed kinds write no record, so they use none of the values after `kind`.
struct ForgedCase {
  const char* name;
  Forgery kind;
  std::size_t size;
  std::uint32_t magic;
  std::uint16_t version;
  std::int16_t numeric_count = 5;
};

constexpr std::size_t object_size = sizeof(platform::SharedObject);
constexpr std::uint32_t magic = platform::shared_record_magic;
// The first two seals fix the file's length, so nobody can shorten it under a mapping, where
// touching the missing part would raise SIGBUS. The third forbids adding further seals.
constexpr int sealed_size = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

// Writes a record that reads as a service with a block present and file count 3.
bool write_object(int number, const ForgedCase& forged) {
  platform::SharedRecord record{};
  record.magic = forged.magic;
  record.version = forged.version;
  record.numeric_block_offset = platform::shared_numeric_offset;
  record.numeric_count = forged.numeric_count;
  record.file_count = 3;
  return ftruncate(number, static_cast<off_t>(forged.size)) == 0 &&
         pwrite(number, &record, sizeof record, 0) == static_cast<ssize_t>(sizeof record);
}

int forge_number(const ForgedCase& forged) {
  switch (forged.kind) {
    case Forgery::memfd:
    case Forgery::unsealed_memfd:
    case Forgery::read_only_memfd: {
      const int number = memfd_create("forged", MFD_ALLOW_SEALING);
      if (!write_object(number, forged)) return -1;
      // The seals come after write_object because a sealed file can no longer be resized by its
      // ftruncate.
      if (forged.kind != Forgery::unsealed_memfd) fcntl(number, F_ADD_SEALS, sealed_size);
      if (forged.kind != Forgery::read_only_memfd) return number;
      const std::string path = "/proc/self/fd/" + std::to_string(number);
      // Opening the /proc path gives a second, read-only descriptor for the same memfd. The seals
      // belong to the file, so they still hold after the first descriptor is closed.
      const int read_only = open(path.c_str(), O_RDONLY);
      close(number);
      return read_only;
    }
    case Forgery::ordinary_file: {
      char path[] = "/tmp/shared-service-test-XXXXXX";
      const int number = mkstemp(path);
      // mkstemp has filled in the name in `path`. Removing it at once leaves a file that lives
      // only as long as its descriptor, so nothing stays behind in /tmp.
      unlink(path);
      return write_object(number, forged) ? number : -1;
    }
    case Forgery::pipe: {
      int ends[2];
      if (pipe(ends) != 0) return -1;
      close(ends[1]);
      return ends[0];
    }
    case Forgery::closed: {
      // Duplicating and closing again yields a number that was valid a moment ago and is free now.
      const int number = dup(STDERR_FILENO);
      close(number);
      return number;
    }
  }
  return -1;
}

// A closed descriptor's number is not closed again: something else may have it by then.
Descriptor forge(const ForgedCase& forged) {
  // Descriptor cannot be copied; returning it this way builds it directly in the caller's
  // variable, so the number is closed once.
  return Descriptor(forge_number(forged), forged.kind != Forgery::closed);
}

TEST_F(SharedServiceOnLinux, ForgedValidObjectIsFound) {
  // This object must be accepted, or the tests of refused ones would prove nothing: they could be
  // failing for a reason that all forged objects share.
  const Descriptor forged = forge({"valid", Forgery::memfd, object_size, magic, 0x12});
  ASSERT_GE(forged.number(), 0);
  name_descriptor(forged.number());
  EXPECT_EQ(find_shared_service(), 0x12);
  EXPECT_EQ(read_numeric_count(), 5);
  EXPECT_EQ(read_file_count(), 3);
  EXPECT_NE(read_numeric_block(), nullptr);
  VariableStore store;
  EXPECT_EQ(attach_numeric_variables(store), 0);
  // memfd_create was called without MFD_CLOEXEC, so the child inherits the descriptor under the
  // same number and the variable stays true there.
  EXPECT_EQ(run_child({"--service"}).output, "version=18 count=5\n");
}

// A block whose count is -1 or beyond the largest block is not attached.
TEST_F(SharedServiceOnLinux, AttachRefusesCountsOutsideTheBlock) {
  // The counts lie just outside the range on both sides, with the largest 16-bit value as the
  // extreme.
  const std::int16_t counts[] = {-1, -2, max_extra_count + 1, INT16_MAX};
  for (const std::int16_t count : counts) {
    SCOPED_TRACE(count);
    const Descriptor forged = forge({"valid", Forgery::memfd, object_size, magic, 0x12, count});
    name_descriptor(forged.number());
    EXPECT_EQ(find_shared_service(), 0x12);
    // A bad count does not make the service absent: it is found and its count is reported
    // unchanged. Only attaching checks the range.
    EXPECT_EQ(read_numeric_count(), count);
    VariableStore store;
    EXPECT_EQ(attach_numeric_variables(store), -1);
    EXPECT_FALSE(store.set_numeric(0, 1));
  }
}

TEST_F(SharedServiceOnLinux, DescriptorsThatAreNotOursReadAsAbsent) {
  // The lengths miss by 2 bytes in each direction, so the size has to match exactly and not merely
  // be large enough; likewise version 0x11, one below the current one, is refused.
  const ForgedCase cases[] = {
      {"sealed, wrong magic",         Forgery::memfd,           object_size,     0x4B454D56, 0x12},
      {"sealed, wrong version",       Forgery::memfd,           object_size,     magic,      0x11},
      {"sealed, too long",            Forgery::memfd,           object_size + 2, magic,      0x12},
      {"sealed, too short",           Forgery::memfd,           object_size - 2, magic,      0x12},
      {"not sealed",                  Forgery::unsealed_memfd,  object_size,     magic,      0x12},
      {"read-only descriptor",        Forgery::read_only_memfd, object_size,     magic,      0x12},
      {"ordinary file with a record", Forgery::ordinary_file,   object_size,     magic,      0x12},
      {"empty ordinary file",         Forgery::ordinary_file,   0,               0,          0   },
      {"pipe",                        Forgery::pipe,            0,               0,          0   },
      {"closed descriptor",           Forgery::closed,          0,               0,          0   },
  };
  for (const ForgedCase& forged_case : cases) {
    const Descriptor forged = forge(forged_case);
    name_descriptor(forged.number());
    expect_absent(forged_case.name);
  }
}

// Only the plain decimal number of a valid object's descriptor names it.
TEST_F(SharedServiceOnLinux, VariableMustBeAPlainNumber) {
  const Descriptor forged = forge({"valid", Forgery::memfd, object_size, magic, 0x12});
  ASSERT_GE(forged.number(), 0);
  const std::string number = std::to_string(forged.number());
  // The valid descriptor is already open here, so this also shows that a service is not found
  // without the variable.
  expect_absent("unset");
  // A leading space or plus sign would get past strtol, and text after the digits would be ignored
  // by it, so the number needs a stricter reading. The last value is too large for an int.
  const std::string values[] = {
      "",           "abc",        " " + number,  number + " ",  "+" + number,
      "-" + number, number + "x", number + ".0", "0x" + number, "99999999999" + number,
  };
  for (const std::string& value : values) {
    setenv(variable, value.c_str(), 1);
    expect_absent(("variable \"" + value + "\"").c_str());
  }
  // The plain number works at the end, which shows that the object was valid throughout and that
  // the refusals came from the text alone.
  setenv(variable, number.c_str(), 1);
  EXPECT_EQ(find_shared_service(), 0x12);
}

// gtest puts these names into the test names, where only letters, digits and underscores are
// allowed.
std::string back_end_name(const ::testing::TestParamInfo<BackEnd>& info) {
  return info.param == BackEnd::memfd ? "Memfd" : "InProcess";
}

INSTANTIATE_TEST_SUITE_P(BackEnds, SharedService,
                         ::testing::Values(BackEnd::memfd, BackEnd::in_process), back_end_name);

}  // namespace
}  // namespace kemu::vars
