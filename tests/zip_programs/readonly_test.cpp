// Read-only targets: a folder that cannot be written and a file with the DOS read-only bit.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "zip_test_support.h"

namespace {

using Names = std::vector<std::string>;

class ReadOnlyTest : public ZipProgramTest {
 protected:
  void TearDown() override {
    // The flag must go before the base class cleans up: files in an immutable folder cannot be
    // deleted, not even by root.
    for (const std::string& folder : locked_) Shell({"/usr/bin/chattr", "-i", folder});
    ZipProgramTest::TearDown();
  }
  // Makes a folder unwritable for this process's children: by mode bits, or for root (whom
  // mode bits do not stop) by the immutable flag. False when neither works here.
  bool LockFolder(const std::string& relative) {
    std::string folder = Host(relative);
    if (geteuid() != 0) {
      chmod(folder.c_str(), 0555);
    } else if (Shell({"/usr/bin/chattr", "+i", folder}).status == 0) {
      // Only folders locked by the flag are noted here. Mode bits are given back by
      // ZipProgramTest::TearDown.
      locked_.push_back(folder);
    }
    // Whether the lock holds is found out by trying to create a file, since neither chmod's
    // success nor the user id proves it.
    std::string probe = folder + "/probe";
    FILE* f = std::fopen(probe.c_str(), "w");
    if (f == nullptr) return true;
    std::fclose(f);
    std::filesystem::remove(probe);
    return false;
  }
  std::vector<std::string> locked_;
};

TEST_F(ReadOnlyTest, UnwritableFoldersFailCleanly) {
  WriteFile("SRC/A.TXT", "a");
  WriteFile("SRC/B.TXT", "b");
  RunOptions options;
  options.cwdSub = "SRC";
  std::filesystem::create_directory(Host("RO"));
  // The archive has to be made before the folder is locked.
  ASSERT_EQ(Zip("-a C:\\RO\\ARC A.TXT", options).status, 0);
  const std::string before = ReadFile("RO/ARC.ZIP");
  if (!LockFolder("RO")) GTEST_SKIP() << "cannot make a folder unwritable here";

  // A move is used because it has the most to lose: B.TXT must stay when the archive cannot be
  // replaced.
  RunResult r = Zip("-m C:\\RO\\ARC B.TXT", options);
  EXPECT_EQ(r.status, 4) << r.out;
  EXPECT_NE(r.out.find("unchanged"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile("RO/ARC.ZIP"), before);
  EXPECT_EQ(FolderNames("RO"), (Names{"ARC.ZIP"}));
  EXPECT_EQ(FolderNames("SRC"), (Names{"A.TXT", "B.TXT"})) << "nothing moved";

  r = Zip("-a C:\\RO\\NEW A.TXT", options);
  EXPECT_EQ(r.status, 4) << r.out;
  EXPECT_EQ(FolderNames("RO"), (Names{"ARC.ZIP"}));

  // The folder has no A.TXT yet, so what fails is creating a file, not overwriting one.
  r = Unzip("-o C:\\RO\\ARC.ZIP C:\\RO");
  EXPECT_EQ(r.status, 4) << r.out;
  EXPECT_NE(r.out.find("A.TXT"), std::string::npos) << r.out;
  EXPECT_EQ(FolderNames("RO"), (Names{"ARC.ZIP"}));
}

TEST_F(ReadOnlyTest, ReadOnlyFilesAreNotOverwritten) {
  WriteFile("SRC/A.TXT", "from archive");
  RunOptions options;
  options.cwdSub = "SRC";
  ASSERT_EQ(Zip("-a C:\\ARC A.TXT", options).status, 0);
  WriteFile("OUT/A.TXT", "kept");
  chmod(Host("OUT/A.TXT").c_str(), 0444);
  // Mode 0444 does not stop root from writing, so under root this passes only if the program looks
  // at the mode itself. The result is the warning status 1, not the write error 4.
  RunResult r = Unzip("-o C:\\ARC.ZIP C:\\OUT");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("read-only"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile("OUT/A.TXT"), "kept");
}

}  // namespace
