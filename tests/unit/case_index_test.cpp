// The case-insensitive directory index: the first name in byte order, and a directory read
// again once it changes, whether it was read just after a change or long after.
#include "platform/files/case_index.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "temporary_directory.h"

namespace kemu::platform {
namespace {

namespace fs = std::filesystem;

class CaseIndexTest : public ::testing::Test {
 protected:
  void SetUp() override { directory_ = testing::fresh_temporary_directory("kemu-case"); }
  void TearDown() override { fs::remove_all(directory_); }
  void make(const char* name) { std::ofstream(directory_ / name) << name; }
  // Long enough for the directory's times to be trusted (they advance in steps of a tick).
  void let_settle() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

  fs::path directory_;
  CaseIndex index_;
};

TEST_F(CaseIndexTest, GivesTheFirstNameInByteOrder) {
  make("slide.pcx");
  make("Slide.PCX");
  EXPECT_EQ(index_.find(directory_, "SLIDE.PCX", std::nullopt), "Slide.PCX");
  EXPECT_EQ(index_.find(directory_, "slide.pcx", std::nullopt), "Slide.PCX");
  EXPECT_EQ(index_.find(directory_, "OTHER.PCX", std::nullopt), std::nullopt);
  EXPECT_EQ(index_.find(directory_ / "missing", "SLIDE.PCX", std::nullopt), std::nullopt);
}

TEST_F(CaseIndexTest, FindsUtf8NamesByTheirUtf8Form) {
  make("ソ.txt");
  EXPECT_EQ(index_.find(directory_, "\x83\x5c.TXT", std::string("ソ.TXT")), "ソ.txt");
}

TEST_F(CaseIndexTest, SeesChangesRightAfterAnotherChange) {
  make("b.pcx");
  EXPECT_EQ(index_.find(directory_, "B.PCX", std::nullopt), "b.pcx");
  make("a.pcx");
  EXPECT_EQ(index_.find(directory_, "A.PCX", std::nullopt), "a.pcx");
  fs::remove(directory_ / "b.pcx");
  EXPECT_EQ(index_.find(directory_, "B.PCX", std::nullopt), std::nullopt);
}

TEST_F(CaseIndexTest, SeesChangesToADirectoryReadLongAfterItsLastChange) {
  make("b.pcx");
  let_settle();
  EXPECT_EQ(index_.find(directory_, "B.PCX", std::nullopt), "b.pcx");
  EXPECT_EQ(index_.find(directory_, "A.PCX", std::nullopt), std::nullopt);
  make("a.pcx");
  EXPECT_EQ(index_.find(directory_, "A.PCX", std::nullopt), "a.pcx");
  let_settle();
  EXPECT_EQ(index_.find(directory_, "A.PCX", std::nullopt), "a.pcx");
  fs::rename(directory_ / "a.pcx", directory_ / "A.Pcx");
  EXPECT_EQ(index_.find(directory_, "a.pcx", std::nullopt), "A.Pcx");
}

}  // namespace
}  // namespace kemu::platform
