// Tests of the table of built-in programs: which command words name the reader, and the
// reader run in this process on the in-process shared variable service.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/dos_names.h"
#include "platform/programs/built_in_programs.h"
#include "platform/shared/in_process_channels.h"
#include "temporary_directory.h"
#include "vars/shared_service.h"
#include "vars/variable_store.h"

namespace kemu::platform {
namespace {

struct WordCase {
  const char* word;
  bool names_the_reader;
};

class BuiltInProgramWord : public ::testing::TestWithParam<WordCase> {};

TEST_P(BuiltInProgramWord, NamesTheReaderOrNothing) {
  const BuiltInProgram* program = find_built_in_program(GetParam().word);
  EXPECT_EQ(program != nullptr, GetParam().names_the_reader);
  if (program) {
    EXPECT_EQ(program->name, "ZORVA");
  }
}

INSTANTIATE_TEST_SUITE_P(Words, BuiltInProgramWord,
                         ::testing::Values(WordCase{"zorva", true}, WordCase{"ZORVA", true},
                                           WordCase{"Zorva.Exe", true}, WordCase{"zorva.exe", true},
                                           WordCase{"zorva.com", false}, WordCase{"zorva.", false},
                                           WordCase{"zorvax", false}, WordCase{"c:zorva", false},
                                           WordCase{"bin/zorva", false},
                                           WordCase{"bin\\zorva.exe", false}, WordCase{"", false}));

// The interpreter's side and the reader meet on one in-process service, as on a platform
// with one process.
TEST(BuiltInReader, LoadsTheDataIntoTheInProcessService) {
  const std::filesystem::path directory = testing::fresh_temporary_directory("built-in-reader");
  std::ofstream(directory / "DATA.TXT") << "5 -6 7\n";
  InProcessSharedChannels channels;
  vars::SharedServiceServer server(channels);
  ASSERT_TRUE(server.install());
  vars::VariableStore store;
  store.set_numeric_home(&server);
  ASSERT_EQ(store.set_extra_count(2), 0);

  const DosFileSystem files({
      {'C', directory}
  });
  std::string output;
  const BuiltInContext context{.files = files,
                               .channels = channels,
                               .output = [&output](std::string_view bytes) { output += bytes; }};
  const std::vector<std::string> arguments{"-d", "c:\\data.txt"};
  EXPECT_EQ(find_built_in_program("zorva")->main(arguments, context), 0);
  EXPECT_EQ(output, "mode=0003\ndebug\nDecimal mode\n");
  const std::int16_t first_extra = vars::letter_variable_count;
  EXPECT_EQ(store.get_numeric(first_extra), 5);
  EXPECT_EQ(store.get_numeric(first_extra + 1), -6);
  EXPECT_EQ(store.get_numeric(first_extra + 2), 0);  // the reader stops at the array's size
  store.set_extra_count(-1);
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace kemu::platform
