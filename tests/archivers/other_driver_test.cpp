// F2 on archives of other formats: our extractor's menu and the command lines it gives, for
// tagged archives (one call each, their folders kept) and for members tagged in the viewer
// (one call for all of them, their names in the response file), whatever system is active,
// beside the active system's own archives.
#include "driver_fixture.h"

#include "archive/other_directory.h"

namespace driver_test {
namespace {

class OtherDriverTest : public DriverFixture {
 protected:
  // Two .tar.gz archives of two small files each, made by the host's tar.
  void AddTarballs() {
    fs::create_directories(root_ / "tree" / "proj");
    std::ofstream(root_ / "tree" / "proj" / "a.txt") << "a";
    std::ofstream(root_ / "tree" / "proj" / "b.txt") << "b";
    const std::string tree = (root_ / "tree").string();
    for (const char* name : {"backup.tar.gz", "other.tar.gz"})
      ASSERT_EQ(std::system(("tar czf '" + (root_ / "left" / name).string() + "' -C '" + tree + "' proj").c_str()), 0);
  }
};

struct ItemCase {
  const char* Keys;
  const char* Switch;  // as the calls show it
};

TEST_F(OtherDriverTest, TaggedArchivesGoToTheExtractorOneCallEachWithTheirFolders) {
  const ItemCase cases[] = {
      {"\r", "-d -x "}, {"x", "-d -x "}, {"o", "-d -o "}, {"n", "-d -n "}, {"t", "-t "},
  };
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(c.Keys);
    AddTarballs();
    Start(KindArc);  // ARC's own per-archive form ("\*.*" after the target) must not reach it
    TagFirst(2);
    fs::remove(record_);
    Command(ScanF2, c.Keys);
    const std::string s = c.Switch;
    EXPECT_EQ(Record(), Calls({"XTRACT " + s + "BACKUP~1.GZ C:\\RIGHT", "XTRACT " + s + "OTHERT~1.GZ C:\\RIGHT"}));
    EXPECT_EQ(Settings.ArchiveSystem, KindArc);
    EXPECT_EQ(TaggedFileCount, 0);
  }
}

// The tarball goes to our extractor, the ZIP archive to PKUNZIP, in that order; a text file
// tagged with them reaches neither.
TEST_F(OtherDriverTest, MixedTagsRunTheExtractorThenTheActiveSystem) {
  AddTarballs();
  fs::remove(root_ / "left" / "other.tar.gz");
  AddFile("left", "A.ZIP", ArchiveWithThreeMembers(true));
  AddFile("left", "NOTES.TXT", "just text");
  Start(KindPkzip);
  TagFirst(3);
  ASSERT_EQ(TaggedFileCount, 3);
  Command(ScanF2, "\r\r");
  EXPECT_EQ(Record(), Calls({"XTRACT -d -x BACKUP~1.GZ C:\\RIGHT", "PKUNZIP -x A.ZIP C:\\RIGHT"}));
}

// The cursor on a tarball with nothing tagged: F2 takes it, as it takes a ZIP archive.
TEST_F(OtherDriverTest, F2OnATarballUnderTheCursorExtractsIt) {
  AddTarballs();
  Start(KindPkzip);
  Command(ScanF2, "\r");
  EXPECT_EQ(Record(), Calls({"XTRACT -d -x BACKUP~1.GZ C:\\RIGHT"}));
}

TEST_F(OtherDriverTest, MembersTaggedInTheViewerGoInOneCallWithTheResponseFile) {
  const ItemCase cases[] = {{"\r", "-x "}, {"o", "-o "}, {"n", "-n "}, {"t", "-t "}};
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(c.Keys);
    AddTarballs();
    Start(KindPak);
    ASSERT_EQ(ReadArchiveDirectory("C:\\LEFT\\BACKUP~1.GZ"), 3);
    ASSERT_TRUE(MemberTable.IsOther);
    for (int k = 1; k <= 3; ++k) MemberTable.Tags[k - 1] = MemberName(k) != "proj/";
    ArchiveRun.TaggedCount = 2;
    ArchiveRun.MemberCount = 3;
    CheckedArchive = "C:\\LEFT\\BACKUP~1.GZ";
    fs::remove(record_);
    fs::remove(record_.string() + ".watch");
    Command(ScanF2, c.Keys);
    EXPECT_EQ(Record(), Calls({std::string("XTRACT -e ") + c.Switch +
                               "C:\\LEFT\\BACKUP~1.GZ @C:\\LEFT\\KSTRRESP.$!$ C:\\RIGHT"}));
    // The names as the archive holds them, in the viewer's order.
    std::string names;
    for (int k = 1; k <= 3; ++k)
      if (MemberName(k) != "proj/") names += MemberName(k) + "\r\n";
    EXPECT_EQ(Watched(), "--\n" + names);
    EXPECT_NE(names.find("proj/a.txt"), std::string::npos);
    EXPECT_FALSE(ResponseFileLeft());
    EXPECT_EQ(ArchiveRun.TaggedCount, 0);
    EXPECT_EQ(Settings.ArchiveSystem, KindPak);
  }
}

// Our extractor reads the response file's lines as exact stored names: a pipe sign, a
// redirection or a wildcard in a member's name goes in whole, and the call says -e so that
// each line takes its one member.
TEST_F(OtherDriverTest, TaggedMembersWithOddNamesGoInTheResponseFileWhole) {
  fs::create_directories(root_ / "tree");
  for (const char* name : {"a|b >c; d.txt", "x*y.txt", "-r \"q\""}) std::ofstream(root_ / "tree" / name) << "x";
  ASSERT_EQ(std::system(("cd '" + (root_ / "tree").string() + "' && tar cf '" + (root_ / "left" / "ODD.TAR").string() +
                         "' -- *")
                            .c_str()),
            0);
  Start(KindPkzip);
  ASSERT_EQ(ReadArchiveDirectory("C:\\LEFT\\ODD.TAR"), 3);
  ASSERT_TRUE(MemberTable.IsOther);
  std::string kept;
  for (int k = 1; k <= 3; ++k) {
    MemberTable.Tags[k - 1] = 1;
    kept += MemberName(k) + "\r\n";
  }
  ArchiveRun.TaggedCount = 3;
  ArchiveRun.MemberCount = 3;
  CheckedArchive = "C:\\LEFT\\ODD.TAR";
  Command(ScanF2, "\r");
  EXPECT_EQ(Record(), Calls({"XTRACT -e -x C:\\LEFT\\ODD.TAR @C:\\LEFT\\KSTRRESP.$!$ C:\\RIGHT"}));
  EXPECT_EQ(Watched(), "--\n" + kept);
  EXPECT_EQ(HeadlessConsoleCapture().find("left out"), std::string::npos) << HeadlessConsoleCapture();
  EXPECT_FALSE(ResponseFileLeft());
}

TEST_F(OtherDriverTest, EscInTheMenuRunsNothing) {
  AddTarballs();
  Start(KindPkzip);
  TagFirst(2);
  Command(ScanF2, "\x1b");
  EXPECT_FALSE(fs::exists(record_));
}

}  // namespace
}  // namespace driver_test
