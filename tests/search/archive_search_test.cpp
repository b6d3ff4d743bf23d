// The archive search: the contents viewer opened on each archive that holds the name, in
// archive order with the hit current; F1 goes on, Esc ends the search; the left window and the
// current directory come back; members tagged on a hit reach the UnArchive command.
#include <cstring>

#include "../common/param_name.h"
#include "archive/member_table.h"
#include "platform/host/dos_drives.h"
#include "search_fixture.h"
#include "core/archive_run.h"
#include "ui/windows.h"

namespace search_test {
namespace {

const fs::path ArcSamples = KSTR_TESTDATA_DIR "/arc";

// The viewer's window: inside row r is screen row 3 + r, its column 2 screen column 8.
struct ViewerSeen {
  std::string Title;
  std::vector<std::string> Rows;  // inside rows 1 to 4
  int BarRow = 0;
  bool Searching = false;
};

ViewerSeen ReadViewer() {
  ViewerSeen seen;
  seen.Title = ScreenRowText(3);
  for (int row = 1; row <= 15; ++row) {
    if (row <= 4) seen.Rows.push_back(ScreenRowText(3 + row));
    if (ScreenAttrAt(8, 3 + row) == Settings.ColourAttrs[12]) seen.BarRow = row;
  }
  seen.Searching = SearchViewing;
  return seen;
}

// Stages: one per viewer, answering with the keys given; a later wait is taken as the Sorry box.
void AnswerViewers(std::vector<ViewerSeen>& seen, std::vector<std::vector<std::uint16_t>> answers, bool& sorry) {
  for (const std::vector<std::uint16_t>& keys : answers) {
    Stages().push_back([&seen, keys] {
      seen.push_back(ReadViewer());
      for (std::uint16_t k : keys) QueueKey(k);
    });
  }
  Stages().push_back([&sorry] {
    sorry = Holds(DialogRow(8), "Sorry, file not found.");
    QueueKey(EnterKey);
  });
}

struct UnArchiveRecord {
  int Calls = 0;
  std::string Archive;
  std::uint16_t Tagged = 0;
  std::vector<std::string> Members;
};
UnArchiveRecord Recorded;

LoopNext RecordUnArchive() {
  ++Recorded.Calls;
  Recorded.Archive = CheckedArchive.Str();
  Recorded.Tagged = ArchiveRun.TaggedCount;
  for (int k = 1; k <= ArchiveRun.MemberCount; ++k)
    if (MemberTable.Tags[k - 1]) Recorded.Members.push_back(MemberName(k));
  return LoopNext::Redraw;
}

class ArchiveSearchTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    Recorded = {};
  }
  // Start-up installs the real archive commands; the recorder takes UnArchive's place after it.
  void Start(std::uint8_t archiveSystem = 1, const std::string& moreDrives = "") {
    SearchTest::Start(archiveSystem, moreDrives);
    LoopHooks.UnArchive = RecordUnArchive;
  }
  void TearDown() override {
    LoopHooks.UnArchive = nullptr;
    SearchTest::TearDown();
  }
};

TEST_F(ArchiveSearchTest, HitOpensTheViewerUnsortedOnTheMemberAndTheWindowComesBack) {
  Put(c_ / "LEFT" / "ONE.TXT");
  Put(c_ / "LEFT" / "TWO.TXT");
  fs::create_directories(c_ / "ARCH");
  std::ofstream(c_ / "ARCH" / "FAKE.ZIP") << "not an archive at all";
  MakeZip(c_ / "ARCH" / "DOCS.ZIP", c_ / "work1", {"DOCS/README.TXT"});
  MakeZip(c_ / "ARCH" / "SUB" / "ONE.ZIP", c_ / "work2", {"ZZZ.TXT", "AAA.TXT", "README.TXT"});
  Start();
  QueueKey(MakeKeyCode(ScanDown, 0));
  MainLoopTurn();
  std::vector<ScreenCell> before(VideoRam, VideoRam + 80 * 25);
  const int drive = DosGetCurrentDrive();
  const std::string dir = DosCurDirOf(drive + 1);

  std::vector<ViewerSeen> seen;
  bool sorry = false;
  AnswerViewers(seen, {{EscKey}}, sorry);
  Search('y', "README.TXT");

  ASSERT_EQ(seen.size(), 1u);  // DOCS/README.TXT is no hit, FAKE.ZIP is passed
  EXPECT_TRUE(Holds(seen[0].Title, " C:\\ARCH\\SUB\\ONE.ZIP ")) << seen[0].Title;
  EXPECT_TRUE(seen[0].Searching);
  EXPECT_TRUE(Holds(seen[0].Rows[0], "ZZZ.TXT")) << seen[0].Rows[0];
  EXPECT_TRUE(Holds(seen[0].Rows[1], "AAA.TXT")) << seen[0].Rows[1];
  EXPECT_TRUE(Holds(seen[0].Rows[2], "README.TXT")) << seen[0].Rows[2];
  EXPECT_EQ(seen[0].BarRow, 3);
  EXPECT_FALSE(sorry);
  EXPECT_FALSE(SearchViewing);
  EXPECT_EQ(Recorded.Calls, 0);
  EXPECT_EQ(Settings.LeftPathSpec.Str(), "C:\\LEFT\\*.*");
  EXPECT_EQ(CursorIndex, 2);
  EXPECT_EQ(ActiveCount, 2);
  EXPECT_EQ(OpenWindowCount(), 2);
  EXPECT_EQ(std::memcmp(before.data(), VideoRam, before.size() * sizeof(ScreenCell)), 0);
  EXPECT_EQ(DosGetCurrentDrive(), drive);
  EXPECT_EQ(DosCurDirOf(drive + 1), dir);
}

// Archivers on other systems store lower-case names; DOS compares names without regard to case.
TEST_F(ArchiveSearchTest, MembersAreFoundWithoutRegardToCase) {
  Put(c_ / "LEFT" / "ONE.TXT");
  MakeZip(c_ / "ARCH" / "LINUX.ZIP", c_ / "work1", {"zzz.txt", "readme.txt"});
  Start();
  for (const char* typed : {"README.TXT", "readme.txt", "ReadMe.Txt"}) {
    SCOPED_TRACE(typed);
    std::vector<ViewerSeen> seen;
    bool sorry = false;
    AnswerViewers(seen, {{EscKey}}, sorry);
    Search('y', typed);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(Holds(seen[0].Rows[1], "readme.txt")) << seen[0].Rows[1];
    EXPECT_EQ(seen[0].BarRow, 2);
    EXPECT_FALSE(sorry);
    Stages().clear();
  }
}

// Long member names are found by their whole name, typed in full (the field scrolls past its
// columns) and without regard to case; a name's first 26 characters still find it.
TEST_F(ArchiveSearchTest, LongMemberNamesAreFoundByTheirWholeName) {
  const std::string longest = "A report whose name runs well past the columns of the dialog.txt";
  MakeZip(c_ / "ARCH" / "LONG.ZIP", c_ / "work1",
          {"zzz.txt", "MyLongDocumentName.txt", "Quarterly Report Of The Year 2026.txt", longest});
  Start();
  const struct {
    std::string Typed;
    int BarRow;
  } cases[] = {
      {"MyLongDocumentName.txt", 2},
      {"MYLONGDOCUMENTNAME.TXT", 2},
      {"quarterly report of the year 2026.TXT", 3},
      {"Quarterly Report Of The Ye", 3},
      {longest, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    std::vector<ViewerSeen> seen;
    bool sorry = false;
    AnswerViewers(seen, {{EscKey}}, sorry);
    Search('y', c.Typed);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].BarRow, c.BarRow);
    EXPECT_FALSE(sorry);
    Stages().clear();
  }
  // Only the whole name or its first 26 characters: a part of it in between finds nothing.
  std::vector<ViewerSeen> seen;
  bool sorry = false;
  AnswerViewers(seen, {}, sorry);
  Search('y', "Quarterly Report Of The Year");
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(sorry);
}

// F1 on a hit goes on to the next archive, Esc ends the whole search, over the drive list.
struct F1GoesOnAndEscStopsCase {
  std::vector<std::vector<std::uint16_t>> Answers;
  std::size_t Viewers;
};
const F1GoesOnAndEscStopsCase F1GoesOnAndEscStopsCases[] = {
    {{{F1Key}, {F1Key}, {F1Key}}, 3},
    {{{F1Key}, {EscKey}}, 2},
    {{{EscKey}}, 1},
};

void PrintTo(const F1GoesOnAndEscStopsCase& c, std::ostream* os) { *os << (c.Viewers); }

class F1GoesOnAndEscStopsTest : public ArchiveSearchTest,
                                public ::testing::WithParamInterface<F1GoesOnAndEscStopsCase> {};

TEST_P(F1GoesOnAndEscStopsTest, Case) {
  const auto& c = GetParam();
  const char* titles[] = {" D:\\A.ZIP ", " C:\\ARCH\\B.ZIP ", " C:\\ARCH\\SUB\\C.ZIP "};
  MakeZip(d_ / "A.ZIP", d_ / "work", {"README.TXT"});
  MakeZip(c_ / "ARCH" / "B.ZIP", c_ / "work1", {"X.TXT", "README.TXT"});
  MakeZip(c_ / "ARCH" / "SUB" / "C.ZIP", c_ / "work2", {"README.TXT", "Y.TXT"});
  Start();
  Settings.DriveList = "DC";
  std::vector<ViewerSeen> seen;
  bool sorry = false;
  AnswerViewers(seen, c.Answers, sorry);
  Search(' ', "*:README.TXT");
  ASSERT_EQ(seen.size(), c.Viewers);
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(Holds(seen[i].Title, titles[i])) << seen[i].Title;
  EXPECT_EQ(seen[1 % seen.size()].BarRow, seen.size() > 1 ? 2 : 1);
  EXPECT_FALSE(sorry);
  EXPECT_EQ(Settings.LeftPathSpec.Str(), "C:\\LEFT\\*.*");
}

INSTANTIATE_TEST_SUITE_P(ArchiveSearchTest, F1GoesOnAndEscStopsTest, ::testing::ValuesIn(F1GoesOnAndEscStopsCases),
                         kstr_test::CaseName());

// The archive mask follows the active system; a system that handles none finds nothing.
struct ActiveSystemCase {
  std::uint8_t System;
  const char* Title;
};
const ActiveSystemCase OnlyTheActiveSystemsArchivesAreLookedAtCases[] = {{4, " D:\\CPM.ARC "}, {3, " D:\\CPM.ARC "},
                                                                         {0, " D:\\CPM.ARC "}, {2, " D:\\CPM.PAK "},
                                                                         {1, " D:\\CPM.ZIP "}, {5, nullptr}};

void PrintTo(const ActiveSystemCase& c, std::ostream* os) { *os << (static_cast<int>(c.System)); }

class OnlyTheActiveSystemsArchivesAreLookedAtTest : public ArchiveSearchTest,
                                                    public ::testing::WithParamInterface<ActiveSystemCase> {};

TEST_P(OnlyTheActiveSystemsArchivesAreLookedAtTest, Case) {
  const auto& c = GetParam();
  fs::copy_file(ArcSamples / "cpm.arc", d_ / "CPM.ARC");
  fs::copy_file(ArcSamples / "cpm.arc", d_ / "CPM.PAK");  // the same header format
  MakeZip(d_ / "CPM.ZIP", d_ / "work", {"READ.COM"});
  Start(c.System);
  std::vector<ViewerSeen> seen;
  bool sorry = false;
  AnswerViewers(seen,
                c.Title ? std::vector<std::vector<std::uint16_t>>{{F1Key}} : std::vector<std::vector<std::uint16_t>>{},
                sorry);
  Search('Y', "D:READ.COM");
  if (!c.Title) {
    EXPECT_TRUE(sorry);
    return;
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(Holds(seen[0].Title, c.Title)) << seen[0].Title;
  EXPECT_TRUE(Holds(seen[0].Rows[seen[0].BarRow - 1], "READ.COM"));
  EXPECT_FALSE(sorry);
}

INSTANTIATE_TEST_SUITE_P(ArchiveSearchTest, OnlyTheActiveSystemsArchivesAreLookedAtTest,
                         ::testing::ValuesIn(OnlyTheActiveSystemsArchivesAreLookedAtCases), kstr_test::CaseName());

// A member tagged on a hit still belongs to its archive when later archives were read, and
// goes to the UnArchive command with that archive.
TEST_F(ArchiveSearchTest, TagsOfAHitReachUnArchiveWithTheirArchive) {
  MakeZip(c_ / "ARCH" / "A.ZIP", c_ / "work1", {"X.TXT", "README.TXT", "Z.TXT"});
  MakeZip(c_ / "ARCH" / "SUB" / "B.ZIP", c_ / "work2", {"Q1.TXT", "Q2.TXT", "Q3.TXT"});
  Start();
  std::vector<ViewerSeen> seen;
  bool sorry = false;
  AnswerViewers(seen, {{SpaceKey, F1Key}}, sorry);
  Search('y', "README.TXT");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(Recorded.Calls, 1);
  EXPECT_EQ(Recorded.Archive, "C:\\ARCH\\A.ZIP");
  EXPECT_EQ(Recorded.Tagged, 1);
  EXPECT_EQ(Recorded.Members, std::vector<std::string>{"README.TXT"});
  EXPECT_EQ(ArchiveRun.TaggedCount, 0);
  EXPECT_EQ(Settings.LeftPathSpec.Str(), "C:\\LEFT\\*.*");
}

// Archives of other formats are looked into too, whatever system is active: by content (the
// tarball's DOS name ends in GZ), a member by its name below the archive's top folder; a file
// that only looks like one by its name is passed. The hit's tags reach UnArchive with it.
TEST_F(ArchiveSearchTest, ArchivesOfOtherFormatsAreLookedIntoAndTheirHitsTagged) {
  fs::create_directories(c_ / "tree" / "proj" / "docs");
  std::ofstream(c_ / "tree" / "proj" / "docs" / "readme.txt") << "hello";
  std::ofstream(c_ / "tree" / "proj" / "other.txt") << "x";
  fs::create_directories(c_ / "ARCH" / "SUB");
  const std::string tree = (c_ / "tree").string();
  ASSERT_EQ(std::system(("tar czf '" + (c_ / "ARCH" / "backup.tar.gz").string() + "' -C '" + tree + "' proj").c_str()),
            0);
  ASSERT_EQ(
      std::system(("tar cJf '" + (c_ / "ARCH" / "SUB" / "src.tar.xz").string() + "' -C '" + tree + "' proj").c_str()),
      0);
  std::ofstream(c_ / "ARCH" / "fake.tar.gz") << "not an archive";
  fs::remove_all(c_ / "tree");
  Start(4);  // ARC
  std::vector<ViewerSeen> seen;
  bool sorry = false;
  // The first hit: on to the next with F1; the second: the member tagged, then F1.
  AnswerViewers(seen, {{F1Key}, {SpaceKey, F1Key}}, sorry);
  Search('y', "README.TXT");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(Holds(seen[0].Title, " C:\\ARCH\\BACKUP~1.GZ ")) << seen[0].Title;
  EXPECT_TRUE(Holds(seen[1].Title, " C:\\ARCH\\SUB\\SRCTAR~1.XZ ")) << seen[1].Title;
  ASSERT_GE(seen[0].BarRow, 1);
  ASSERT_LE(seen[0].BarRow, 4);
  EXPECT_TRUE(Holds(seen[0].Rows[std::size_t(seen[0].BarRow - 1)], "readme.txt")) << seen[0].Rows[0];
  EXPECT_FALSE(sorry);
  EXPECT_EQ(Recorded.Calls, 1);
  EXPECT_EQ(Recorded.Archive, "C:\\ARCH\\SUB\\SRCTAR~1.XZ");
  EXPECT_EQ(Recorded.Members, std::vector<std::string>{"proj/docs/readme.txt"});
  EXPECT_TRUE(MemberTable.IsOther) << "the hit's table came back with its kind";
}

// A tar of the oldest form carries no mark: the first look knows it by its header. A single
// compressed file is looked at by its name alone; a hit in it shows the size it inflates to.
TEST_F(ArchiveSearchTest, AnOldTarAndASingleCompressedFileAreLookedInto) {
  fs::create_directories(c_ / "tree" / "docs");
  std::ofstream(c_ / "tree" / "docs" / "readme.txt") << "hello";
  std::ofstream(c_ / "tree" / "readme.txt") << "twelve bytes";
  fs::create_directories(c_ / "ARCH");
  const std::string tree = (c_ / "tree").string();
  ASSERT_EQ(
      std::system(("tar --format=v7 -cf '" + (c_ / "ARCH" / "old.tar").string() + "' -C '" + tree + "' docs").c_str()),
      0);
  ASSERT_EQ(
      std::system(("gzip -c '" + tree + "/readme.txt' > '" + (c_ / "ARCH" / "readme.txt.gz").string() + "'").c_str()),
      0);
  fs::remove_all(c_ / "tree");
  Start(4);  // ARC
  std::vector<ViewerSeen> seen;
  bool sorry = false;
  AnswerViewers(seen, {{F1Key}, {F1Key}}, sorry);
  Search('y', "README.TXT");
  ASSERT_EQ(seen.size(), 2u);
  // In directory order, which the host decides.
  if (!Holds(seen[0].Title, " C:\\ARCH\\OLD.TAR ")) std::swap(seen[0], seen[1]);
  EXPECT_TRUE(Holds(seen[0].Title, " C:\\ARCH\\OLD.TAR ")) << seen[0].Title;
  EXPECT_TRUE(Holds(seen[1].Title, " C:\\ARCH\\README~1.GZ ")) << seen[1].Title;
  ASSERT_EQ(seen[1].BarRow, 1);
  EXPECT_TRUE(Holds(seen[1].Rows[0], "readme.txt")) << seen[1].Rows[0];
  EXPECT_TRUE(Holds(seen[1].Rows[0], "   12 ")) << seen[1].Rows[0];
}

}  // namespace
}  // namespace search_test
