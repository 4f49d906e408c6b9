// Compiling while memory runs out: the n-th allocation of a compile fails, for every n. Each
// failure must end that script's compile with its message and leave a program list whose
// every node carries the block its statement needs, so that running it is safe. The test
// binary replaces the global allocator to inject the failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "core/executor.h"
#include "core/loader.h"
#include "test_host.h"

namespace {

// Counts down the allocations while positive; the one that reaches 0 fails.
long allocations_until_failure = 0;

void* allocate(std::size_t size) {
  if (allocations_until_failure > 0 && --allocations_until_failure == 0) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}

namespace kemu::core {
namespace {

// One line of every kind the compiler knows today: labels, jumps, assignments, if, loops,
// debug and defm, and statements without arguments.
constexpr const char* script_text =
    ":top\r\na=1\r\nb$=\"x\"\r\nc(2)=a+1\r\ngoto over\r\n:over\r\nif a=1 then fin\r\n"
    "for i=1 to 2\r\nnext i\r\ndebug a\r\ndefm 3\r\ngosub sub\r\n:fin\r\nend\r\n"
    ":sub\r\nreturn\r\n";

bool needs_arguments(StatementCode code) {
  return code != StatementCode::return_from && code != StatementCode::end &&
         code != StatementCode::pause;
}

class CompileOutOfMemory : public ::testing::Test {
 protected:
  CompileOutOfMemory()
      : script_(std::filesystem::temp_directory_path() /
                ("kemu_oom_" + std::to_string(::getpid()) + ".kem")) {
    std::ofstream(script_, std::ios::binary) << script_text;
  }
  ~CompileOutOfMemory() override { std::filesystem::remove(script_); }

  std::filesystem::path script_;
};

TEST_F(CompileOutOfMemory, EveryFailedAllocationFailsTheLineAndLeavesARunnableList) {
  testing::TestHost reference_host;
  load_script(reference_host.interpreter(), script_.string());
  const std::size_t full_size = reference_host.interpreter().program.size();
  bool completed_without_failure = false;
  for (long n = 1; !completed_without_failure; ++n) {
    testing::TestHost test_host;
    Interpreter& interpreter = test_host.interpreter();
    ASSERT_EQ(0, interpreter.variables.set_extra_count(0));
    const std::string name = script_.string();
    allocations_until_failure = n;
    load_script(interpreter, name);
    completed_without_failure = allocations_until_failure > 0;
    allocations_until_failure = 0;

    // A failure that cost a line says why; one that only cost the copy of the script's
    // name shows "(NULL)" in later messages.
    const std::string console = test_host.console();
    if (interpreter.program.size() < full_size) {
      EXPECT_TRUE(console.find("not enough memory for program.") != std::string::npos ||
                  console.find("cannot open file ---> ") != std::string::npos)
          << "allocation " << n << ": " << console;
    }
    std::size_t nodes = 0;
    for (const ProgramNode* node = interpreter.program.first(); node; node = node->next) {
      ++nodes;
      if (needs_arguments(node->code)) {
        EXPECT_NE(nullptr, node->arguments) << "allocation " << n;
      }
      if (!node->next) {
        EXPECT_EQ(node, interpreter.program.tail());
      }
    }
    EXPECT_EQ(interpreter.program.size(), nodes) << "allocation " << n;
    run_program(interpreter);
  }
}

}  // namespace
}  // namespace kemu::core
