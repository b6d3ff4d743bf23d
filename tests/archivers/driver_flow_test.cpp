// The add and extract flows over the rows of a system that is none of the five: one that only
// reads (extract, overwrite, newer, test) runs by its rows and its own forms alone, whatever
// system is active, and has no add command.
#include "driver_fixture.h"

#include "archive/archive_directory.h"
#include "archivers/archiver_profiles.h"
#include "archivers/driver_flow.h"

namespace driver_test {
namespace {

constexpr RowRun EachArchive{RunMode::PerArchive};
constexpr RowRun Listed{RunMode::ResponseFile};
constexpr MenuRow ReaderRows[] = {
    {"-x   Extract", 2, "Extracts files.", "-x", EachArchive, Listed},
    {"-o   Overwrite", 2, "Extracts files, overwrites existing files.", "-o", EachArchive, Listed},
    {"-n   Newer", 2, "Extracts only newer files.", "-n", EachArchive, Listed},
    {"-t   Test", 2, "Tests the archive.", "-t", EachArchive, Listed},
};
const ArchiverProfile Reader{
    .System = "READER",
    .Extension = "TAR",
    .UpdatePrefix = nullptr,
    .Password = PasswordForm::None,
    .Extract = {" READER Options ", "XREAD", ReaderRows},
};

class DriverFlowTest : public DriverFixture {};

TEST_F(DriverFlowTest, AReadingSystemExtractsByItsRowsAndHasNoAddCommand) {
  AddFile("left", "A.ZIP", ArchiveWithThreeMembers(true));
  AddFile("left", "B.ZIP", ArchiveWithThreeMembers(true));
  Start(KindArc);  // whose target would be a file pattern
  TagFirst(2);
  Type("o");
  EXPECT_FALSE(AddWithSystem(Reader, LeftPanel.Count));
  EXPECT_EQ(HeadlessQueuedKeys(), 1u);  // no menu, no name dialog read the key
  EXPECT_EQ(Record(), "");

  EXPECT_TRUE(ExtractWithSystem(Reader, LeftPanel.Count));
  EXPECT_EQ(Record(), Calls({"XREAD -o A.ZIP C:\\RIGHT", "XREAD -o B.ZIP C:\\RIGHT"}));
  EXPECT_TRUE(ArchiveRun.ExtractRan);

  fs::remove(record_);
  ASSERT_EQ(ReadArchiveDirectory("C:\\LEFT\\A.ZIP"), 3);
  MemberTable.Tags[1] = 1;
  ArchiveRun.TaggedCount = 1;
  ArchiveRun.MemberCount = 3;
  CheckedArchive = "C:\\LEFT\\A.ZIP";
  Type("t");
  EXPECT_TRUE(ExtractWithSystem(Reader, LeftPanel.Count));
  EXPECT_EQ(Record(), Calls({"XREAD -t C:\\LEFT\\A.ZIP @C:\\LEFT\\KSTRRESP.$!$ C:\\RIGHT"}));
  EXPECT_EQ(Watched(), "--\nM2.TXT\r\n");
  EXPECT_EQ(ArchiveRun.TaggedCount, 0);
}

}  // namespace
}  // namespace driver_test
