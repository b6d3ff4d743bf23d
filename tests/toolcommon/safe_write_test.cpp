#include "common/safe_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

class SafeWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("toolcommon_safe_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    target = (dir / "ARCHIVE.ARC").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  size_t EntryCount() { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
  fs::path dir;
  std::string target;
};

TEST_F(SafeWriteTest, CommitReplacesTheTargetAndKeepsItsMode) {
  std::ofstream(target) << "old";
  chmod(target.c_str(), 0640);
  SafeWrite w;
  ASSERT_TRUE(BeginSafeWrite(w, target));
  ASSERT_TRUE(SafeWriteBytes(w, "new data", 8));
  EXPECT_EQ(Read(target), "old");  // nothing visible before the commit
  ASSERT_TRUE(CommitSafeWrite(w));
  EXPECT_EQ(Read(target), "new data");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(SafeWriteTest, AbandonedOrDestroyedWritesLeaveTheOldFileAndNoLeftover) {
  std::ofstream(target) << "old";
  {
    SafeWrite w;
    ASSERT_TRUE(BeginSafeWrite(w, target));
    SafeWriteBytes(w, "partial", 7);
    AbandonSafeWrite(w);
  }
  {
    SafeWrite w;
    ASSERT_TRUE(BeginSafeWrite(w, target));
    SafeWriteBytes(w, "partial", 7);
  }  // leaves scope without commit
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(SafeWriteTest, FailedRenameRemovesTheTemporaryFile) {
  fs::create_directories(dir / "SUB" / "INNER");  // a non-empty folder cannot be renamed over
  SafeWrite w;
  ASSERT_TRUE(BeginSafeWrite(w, (dir / "SUB").string()));
  SafeWriteBytes(w, "x", 1);
  EXPECT_FALSE(CommitSafeWrite(w));
  EXPECT_TRUE(fs::is_directory(dir / "SUB" / "INNER"));
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(SafeWriteTest, MissingFolderFailsToBegin) {
  SafeWrite w;
  EXPECT_FALSE(BeginSafeWrite(w, (dir / "NOFOLDER" / "X.ARC").string()));
  EXPECT_FALSE(CommitSafeWrite(w));
}

}  // namespace
