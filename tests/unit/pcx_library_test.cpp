// The PCX library: what pcx_load reads and the error codes and messages it leaves.
#include "screen/pcx_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "temporary_directory.h"
#include "test_host.h"

namespace kemu::screen {
namespace {

namespace fs = std::filesystem;

class PcxLoad : public ::testing::Test {
 protected:
  // The ASSERT makes a failed pcx_init skip the test body; TearDown still runs.
  void SetUp() override {
    directory_ = testing::fresh_temporary_directory("kemu-load");
    ASSERT_EQ(pcx_init(interpreter()), 0);
  }
  void TearDown() override {
    pcx_release(interpreter());
    fs::remove_all(directory_);
  }

  core::Interpreter& interpreter() { return host_.interpreter(); }
  PcxLibrary& library() { return interpreter().pcx; }

  // The size is also the name, so asking for the same size again rewrites the same file. The
  // stream is a temporary that closes at the end of its statement, so all bytes are in the file
  // before pcx_load opens it.
  std::string file_of(std::size_t size) {
    const fs::path path = directory_ / ("f" + std::to_string(size));
    std::ofstream(path, std::ios::binary) << std::string(size, '\x11');
    return path.string();
  }

  fs::path directory_;
  kemu::testing::TestHost host_;
};

// The length leaves out the 128 header bytes: 129 - 128 = 1, and a file of 40000 bytes is read up
// to 32000, giving 32000 - 128 = 31872.
TEST_F(PcxLoad, ReadsAtMost32000BytesOfAFileOfMoreThan128) {
  ASSERT_EQ(pcx_load(interpreter(), file_of(129)), 0);
  EXPECT_EQ(library().image_data_length, 1);
  ASSERT_EQ(pcx_load(interpreter(), file_of(40000)), 0);
  EXPECT_EQ(library().image_data_length, 31872);
  EXPECT_EQ(library().pcx_error, PcxError::normal_end);
  EXPECT_EQ(pcx_error_message(library()), "normal end.");
}

struct FailureCase {
  std::string name;  // under the directory; "" for a file of `size` bytes
  std::size_t size;
  PcxError error;
  std::string message;
};

class PcxLoadFailure : public PcxLoad, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PcxLoadFailure, SetsTheCodeAndLeavesItThroughASuccess) {
  const std::string name =
      GetParam().name.empty() ? file_of(GetParam().size) : (directory_ / GetParam().name).string();
  // Made for each case, so that the name "folder" meets a directory, which must fail as a file
  // that cannot be opened.
  fs::create_directories(directory_ / "folder");
  EXPECT_EQ(pcx_load(interpreter(), name), -1);
  EXPECT_EQ(library().pcx_error, GetParam().error);
  EXPECT_EQ(pcx_error_message(library()), GetParam().message);
  // A successful load returns 0 but does not reset the code. pcx_error therefore describes the
  // last failure, not the last call.
  ASSERT_EQ(pcx_load(interpreter(), file_of(200)), 0);
  EXPECT_EQ(library().pcx_error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PcxLoadFailure,
    ::testing::Values(FailureCase{"missing.pcx", 0, PcxError::cannot_open, "Cannot open file."},
                      FailureCase{"folder", 0, PcxError::cannot_open, "Cannot open file."},
                      FailureCase{"", 0, PcxError::too_small, "File size too small."},
                      FailureCase{"", 128, PcxError::too_small, "File size too small."}));

// The list is in the order of the PcxError values 0 to 4, so a code inserted between them shifts
// the messages after it.
TEST(PcxMessages, CoverEveryCode) {
  PcxLibrary library;
  const char* messages[] = {"normal end.", "Not enough memory.", "Cannot open file.",
                            "Cannot read file.", "File size too small."};
  for (int code = 0; code < 5; ++code) {
    library.pcx_error = static_cast<PcxError>(code);
    EXPECT_EQ(pcx_error_message(library), messages[code]);
  }
}

}  // namespace
}  // namespace kemu::screen
