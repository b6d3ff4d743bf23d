/*
 * Checks how ExpandFileSpec turns a DOS file argument into matches, and how a DOS path splits into
 * folder and name. The fixture fills a scratch folder and maps it as drive C, so the specs in the
 * tests resolve to known host files. The result is 0 when something matched, 2 when nothing did
 * and 3 when the folder itself is missing.
 */
#include "common/file_args.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/host/dos_drives.h"
#include "../common/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

class FileArgsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = kstr_test::MakeScratchFolder("toolcommon_files");
    fs::create_directories(dir / "SUB.TXT");  // a folder that matches the pattern
    // Each file holds its own name as text, which fixes its size: "a.txt" and "B.TXT" are 5 bytes
    // each.
    for (const char* name : {"B.TXT", "a.txt", "C.DOC", ".hidden.txt"}) std::ofstream(dir / name) << name;
    ASSERT_TRUE(DosInitHostWith("C=" + dir.string(), "C:\\", 'C'));
  }
  void TearDown() override { kstr_test::RemoveScratchFolder(dir); }
  std::vector<std::string> Names(const std::vector<DosFileMatch>& matches) {
    std::vector<std::string> names;
    for (const DosFileMatch& m : matches) names.push_back(m.Name);
    // Sorted, so that the comparison does not depend on the order in which the folder is read.
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir;
};

TEST_F(FileArgsTest, WildcardGivesPlainVisibleFilesWithTheirPaths) {
  std::vector<DosFileMatch> matches;
  ASSERT_EQ(ExpandFileSpec("C:\\*.TXT", matches), 0);
  EXPECT_EQ(Names(matches), (std::vector<std::string>{"A.TXT", "B.TXT"}));
  for (const DosFileMatch& m : matches) {
    EXPECT_EQ(m.DosPath, "C:\\" + m.Name);
    EXPECT_TRUE(fs::equivalent(m.HostPath, dir / (m.Name == "A.TXT" ? "a.txt" : "B.TXT")));
    EXPECT_EQ(m.Size, 5u);
  }
}

TEST_F(FileArgsTest, RelativeAndExactNamesAndNoMatch) {
  std::vector<DosFileMatch> matches;
  ASSERT_EQ(ExpandFileSpec("c.doc", matches), 0);
  ASSERT_EQ(matches.size(), 1u);
  // The path keeps the form of the spec: no folder was given, so none is added.
  EXPECT_EQ(matches[0].DosPath, "C.DOC");
  EXPECT_EQ(ExpandFileSpec("*.ZZZ", matches), 2);
  EXPECT_EQ(ExpandFileSpec("SUB.TXT", matches), 2);  // a folder is not a file argument
  // The two failed calls left the earlier match in place.
  EXPECT_EQ(matches.size(), 1u);
  EXPECT_EQ(ExpandFileSpec("C:\\NOFOLDER\\*.*", matches), 3);
}

// A name given whole is a file argument even when DOS calls it hidden (a dot-file); a
// pattern still passes hidden files by.
TEST_F(FileArgsTest, AWholeNameFindsAHiddenFileAPatternDoesNot) {
  std::vector<DosFileMatch> matches;
  // The dot-file is reached by its short DOS name.
  ASSERT_EQ(ExpandFileSpec("C:\\HIDDEN~1.TXT", matches), 0);
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_TRUE(fs::equivalent(matches[0].HostPath, dir / ".hidden.txt"));
  matches.clear();
  EXPECT_EQ(ExpandFileSpec("C:\\HIDDEN~?.TXT", matches), 2);
}

TEST(DosPathParts, SplitAtTheLastSeparatorOrDriveColon) {
  EXPECT_EQ(DosFolderPart("C:\\WORK\\A.TXT"), "C:\\WORK\\");
  EXPECT_EQ(DosNamePart("C:\\WORK\\A.TXT"), "A.TXT");
  // With no backslash the drive colon ends the folder part and stays in it, so "A:" and "X.ARC"
  // join to the whole again.
  EXPECT_EQ(DosFolderPart("A:X.ARC"), "A:");
  EXPECT_EQ(DosNamePart("A:X.ARC"), "X.ARC");
  EXPECT_EQ(DosFolderPart("X.ARC"), "");
}

}  // namespace
