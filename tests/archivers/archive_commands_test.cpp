// The archive commands of the main loop, driven by keys: the newer-file check, archive dates,
// the UnArchive untag rule, the tag rules after a run, and one compress run with the build's
// real command processor and PKZIP.
#include "driver_fixture.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#include "../archive/archive_fixture.h"
#include "archive/archive_directory.h"
#include "core/file_list.h"
#include "platform/host/dos_time.h"

namespace driver_test {
namespace {

using archive_test::Bytes;
using archive_test::PackedDate;
using archive_test::PackedTime;
using archive_test::ZipPart;

std::string ZipBytes(std::initializer_list<ZipPart> parts) {
  Bytes out;
  for (const ZipPart& part : parts) {
    Bytes local = archive_test::ZipLocal(part);
    out.insert(out.end(), local.begin(), local.end());
  }
  Bytes end = archive_test::ZipEnd(static_cast<std::uint32_t>(out.size()));
  out.insert(out.end(), end.begin(), end.end());
  return std::string(out.begin(), out.end());
}

// What the screen showed while the program waited for a key that was not queued.
std::string ScreenWhenWaiting;
void KeepScreen() {
  if (!ScreenWhenWaiting.empty()) return;
  for (int row = 1; row <= 25; ++row) ScreenWhenWaiting += ScreenRowText(row) + "\n";
}

class ArchiveCommandsTest : public DriverFixture {
 protected:
  // The screen at the next key read that finds the queue empty is kept in ScreenWhenWaiting.
  static void KeepScreenAtNextWait() {
    ScreenWhenWaiting.clear();
    SetExhaustedKeysHook(KeepScreen);
  }
  void TearDown() override {
    SetExhaustedKeysHook(nullptr);
    DriverFixture::TearDown();
  }
  static std::uint16_t LeftPosition(const std::string& name) {
    for (std::uint16_t i = 1; i <= LeftPanel.Count; ++i)
      if (EntryFileName(LeftPanel.Files[i - 1]) == name) return i;
    return 0;
  }
  // Right window, cursor on its last entry.
  static void ToRightEnd() {
    Key(ScanTab, 9);
    MainLoopTurn();
    Key(ScanEnd);
    MainLoopTurn();
  }
};

TEST_F(ArchiveCommandsTest, NewerFileCheckTagsNewerFilesAndProposesTheArchive) {
  AddFile("left", "ONE.TXT");  // written now: newer than 1989
  AddFile("left", "OLD.TXT");  // older than its member of 2030
  AddFile("left", "TWO.TXT");  // its member is stored in lower case: no match
  AddFile("right", "A.ZIP",
          ZipBytes({{.Name = "ONE.TXT", .Data = "1"},
                    {.Name = "OLD.TXT", .Data = "2", .Date = PackedDate(2030, 1, 1), .Time = PackedTime(1, 0)},
                    {.Name = "two.txt", .Data = "3"}}));
  Start();
  ToRightEnd();
  ASSERT_TRUE(RightWindowActive);
  Key(ScanA, 'a');
  MainLoopTurn();
  EXPECT_FALSE(RightWindowActive);
  const std::uint16_t one = LeftPosition("ONE.TXT");
  ASSERT_NE(one, 0);
  EXPECT_EQ(CursorIndex, one);
  EXPECT_EQ(TaggedFileCount, 1);
  EXPECT_EQ(TagFlags[one - 1], 1);
  EXPECT_EQ(TagFlags[LeftPosition("TWO.TXT") - 1], 0);
  EXPECT_EQ(TagFlags[LeftPosition("OLD.TXT") - 1], 0);
  EXPECT_EQ(CheckedArchive.Str(), "A");
  // F1 now proposes that archive, and takes it as it is without asking about the existing file.
  Command(ScanF1, "\ra");
  EXPECT_EQ(Record(), Calls({"PKZIP -a -EA2 -EB2 C:\\RIGHT\\A @C:\\LEFT\\KSTRRESP.$!$"}));
  EXPECT_EQ(Watched(), "--\nONE.TXT\r\n");
  EXPECT_FALSE(CheckedArchiveProposed);
}

// Members stored under the files' own names meet the files behind the DOS names the window
// shows; a member of an archive of DOS names still meets its file by that name.
TEST_F(ArchiveCommandsTest, NewerFileCheckMatchesMembersByHostName) {
  for (const char* name : {"Meeting Notes.txt", "readme.txt", "README.TXT", "olddos.txt", "Readme.txt"})
    AddFile("left", name);
  const std::uint16_t later = PackedDate(2030, 1, 1);
  AddFile("right", "A.ZIP",
          ZipBytes({{.Name = "Meeting Notes.txt", .Data = "1"},
                    {.Name = "readme.txt", .Data = "2", .Date = later},
                    {.Name = "README.TXT", .Data = "3"},
                    {.Name = "OLDDOS.TXT", .Data = "4"}}));
  Start();
  ToRightEnd();
  Key(ScanA, 'a');
  MainLoopTurn();
  EXPECT_EQ(TaggedFileCount, 3);
  for (const char* dosName : {"MEETIN~1.TXT", "README.TXT", "OLDDOS.TXT"}) {
    ASSERT_NE(LeftPosition(dosName), 0) << dosName;
    EXPECT_EQ(TagFlags[LeftPosition(dosName) - 1], 1) << dosName;
  }
}

TEST_F(ArchiveCommandsTest, NewerFileCheckOnAnUnreadableArchiveFindsNothing) {
  AddFile("left", "ONE.TXT");
  AddFile("right", "BAD.ZIP", "not an archive at all");
  Start();
  ToRightEnd();
  KeepScreenAtNextWait();
  Key(ScanA, 'a');
  MainLoopTurn();
  EXPECT_NE(ScreenWhenWaiting.find("No files found that are newer."), std::string::npos) << ScreenWhenWaiting;
  EXPECT_TRUE(RightWindowActive);
  EXPECT_EQ(TaggedFileCount, 0);
}

struct DateCase {
  const char* Name;
  std::string Bytes;
  bool Changes;
};
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.Name; }

const std::uint32_t NewestStamp = std::uint32_t(PackedDate(1991, 3, 2)) << 16 | PackedTime(10, 20);
const DateCase DateCases[] = {
    {"A.ZIP",
     ZipBytes({{.Name = "X", .Data = "x"},
               {.Name = "Y", .Data = "y", .Date = PackedDate(1991, 3, 2), .Time = PackedTime(10, 20)},
               {.Name = "Z", .Data = "z", .Date = PackedDate(1991, 3, 1), .Time = PackedTime(23, 0)}}),
     true},
    {"NOTES.TXT", "plain text", false},
    {"BAD.ZIP", "not an archive", false},
};

class ArchiveDatesTest : public ArchiveCommandsTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(ArchiveDatesTest, TakeTheNewestMember) {
  const auto& c = GetParam();
  AddFile("left", c.Name, c.Bytes);
  Start();
  std::uint32_t before = 0;
  ASSERT_EQ(DosGetPathTime(std::string("C:\\LEFT\\") + c.Name, before), 0);
  KeepScreenAtNextWait();
  Key(ScanD, 4, ShiftCtrl);
  MainLoopTurn();
  std::uint32_t after = 0;
  ASSERT_EQ(DosGetPathTime(std::string("C:\\LEFT\\") + c.Name, after), 0);
  EXPECT_EQ(after, c.Changes ? NewestStamp : before);
  if (c.Changes) {
    EXPECT_EQ((std::uint32_t(LeftPanel.Files[0].Date) << 16) | LeftPanel.Files[0].Time, NewestStamp);
  }
  EXPECT_NE(ScreenWhenWaiting.find("Archive files have been updated."), std::string::npos);
}

std::string CaseName(std::string text) {
  for (char& ch : text)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return text;
}

INSTANTIATE_TEST_SUITE_P(Files, ArchiveDatesTest, ::testing::ValuesIn(DateCases),
                         [](const auto& info) { return CaseName(info.param.Name); });

struct UntagCase {
  std::uint8_t System;
  const char* SystemName;
  std::set<std::string> Kept;
};
void PrintTo(const UntagCase& c, std::ostream* os) { *os << c.SystemName; }

const UntagCase UntagCases[] = {
    {KindPkpak, "PKPAK", {"A.ARC"}}, {KindPkzip, "PKZIP", {"C.ZIP"}}, {KindPak, "PAK", {"A.ARC", "B.PAK"}},
    {KindArca, "ARCA", {"A.ARC"}},   {KindArc, "ARC", {"A.ARC"}},
};

class UnArchiveUntagTest : public ArchiveCommandsTest, public ::testing::WithParamInterface<UntagCase> {};

TEST_P(UnArchiveUntagTest, UntagsWhatTheSystemCannotExtract) {
  const auto& c = GetParam();
  for (const char* name : {"A.ARC", "B.PAK", "C.ZIP", "D.TXT"}) AddFile("left", name);
  Start(c.System);
  Settings.KeepTags = 1;
  TagFirst(4);
  Command(ScanF2, "\x1b");
  std::set<std::string> kept;
  for (std::uint16_t i = 1; i <= LeftPanel.Count; ++i)
    if (TagFlags[i - 1]) kept.insert(EntryFileName(LeftPanel.Files[i - 1]));
  EXPECT_EQ(kept, c.Kept);
}

INSTANTIATE_TEST_SUITE_P(Systems, UnArchiveUntagTest, ::testing::ValuesIn(UntagCases),
                         [](const auto& info) { return std::string(info.param.SystemName); });

struct TagRuleCase {
  bool KeepTags;
  bool SameDirectory;
  const char* Item;
  bool TagsStay;
};
std::string TagRuleName(const TagRuleCase& c) {
  return std::string(c.Item) + (c.KeepTags ? "_keep" : "") + (c.SameDirectory ? "_same" : "");
}
void PrintTo(const TagRuleCase& c, std::ostream* os) { *os << TagRuleName(c); }

const TagRuleCase TagRuleCases[] = {
    {true, false, "a", true},
    {true, false, "m", false},  // moved files are gone
    {true, true, "a", false},   // the archive appeared in the tagged window itself
    {false, false, "a", false},
};

class CompressTagsTest : public ArchiveCommandsTest, public ::testing::WithParamInterface<TagRuleCase> {};

TEST_P(CompressTagsTest, AfterARun) {
  const auto& c = GetParam();
  AddFile("left", "ONE.TXT");
  AddFile("left", "TWO.TXT");
  Start();
  Settings.KeepTags = c.KeepTags;
  if (c.SameDirectory) Settings.RightPathSpec = "C:\\LEFT\\*.*";
  TagFirst(2);
  Command(ScanF1, std::string("WORK\r") + c.Item);
  ASSERT_NE(Record(), "");
  EXPECT_EQ(TaggedFileCount == 2, c.TagsStay);
}

INSTANTIATE_TEST_SUITE_P(Rules, CompressTagsTest, ::testing::ValuesIn(TagRuleCases),
                         [](const auto& info) { return TagRuleName(info.param); });

TEST_F(ArchiveCommandsTest, NoArchiveSystemRunsNothing) {
  AddFile("left", "ONE.TXT");
  AddFile("left", "A.ZIP");
  Start(KindNotChosen);
  TagFirst(2);
  Command(ScanF1, "WORK\ra");
  Command(ScanF2, "x");
  EXPECT_EQ(Record(), "");
}

bool HaveProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Output(const std::string& command) {
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    if (pclose(p) != 0) out += "<failed>";
  }
  return out;
}

// The build's own COMMAND.COM, PKZIP and PKUNZIP on drive D:, first on the PATH.
class RealProgramsTest : public ArchiveCommandsTest {
 protected:
  void SetUp() override {
    ArchiveCommandsTest::SetUp();
    const fs::path dos = KSTR_DOS_DIR;
    for (const char* program : {"PKZIP.EXE", "PKUNZIP.EXE", "COMMAND.COM"})
      ASSERT_TRUE(fs::exists(dos / program)) << dos / program << " is not built";
    for (const char* tool : {"zip", "unzip"})
      if (!HaveProgram(tool)) GTEST_SKIP() << "Info-ZIP " << tool << " is not installed";
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    dosFolder_ = dos;
    setenv("COMSPEC", (dos / "COMMAND.COM").c_str(), 1);
    setenv("PATH", (dos.string() + ":" + oldPath_).c_str(), 1);
  }
  void TearDown() override {
    if (!oldPath_.empty()) setenv("PATH", oldPath_.c_str(), 1);
    ArchiveCommandsTest::TearDown();
  }
  // An archive of the given files made by Info-ZIP in the left folder.
  void InfoZip(const std::string& archive, const std::string& files) {
    ASSERT_EQ(std::system(("cd '" + (root_ / "left").string() + "' && zip -q " + archive + " " + files).c_str()), 0);
  }
  std::string oldPath_;
};

TEST_F(RealProgramsTest, CompressMakesAnArchiveThatTheRightWindowShowsAndUnzipAccepts) {
  AddFile("left", "ONE.TXT", std::string(3000, 'a'));
  AddFile("left", "TWO.TXT", "second file\r\n");
  AddFile("left", "THREE.DAT", std::string(100, '\x01'));
  Start();
  TagFirst(3);
  Command(ScanF1, "WORK\ra");
  const fs::path zip = root_ / "right" / "WORK.ZIP";
  ASSERT_TRUE(fs::exists(zip));
  bool listed = false;
  for (std::uint16_t i = 1; i <= RightPanel.Count; ++i) listed |= EntryFileName(RightPanel.Files[i - 1]) == "WORK.ZIP";
  EXPECT_TRUE(listed);
  // On the screen too: the right window's text area, columns 43 on.
  std::string rightRows;
  for (int row = 4; row <= 18; ++row) rightRows += ScreenRowText(row).substr(42) + "\n";
  EXPECT_NE(rightRows.find("WORK     ZIP"), std::string::npos) << rightRows;
  EXPECT_EQ(Output("unzip -tqq '" + zip.string() + "'"), "");
  EXPECT_EQ(Output("unzip -Z1 '" + zip.string() + "' | sort"), "ONE.TXT\nTHREE.DAT\nTWO.TXT\n");
  EXPECT_FALSE(fs::exists(root_ / "left" / ResponseFileName));
}

// A home folder's names through F1 and back through F2: the window shows DOS names and the
// drivers pass them; the archive holds the files' own names, and extraction writes them.
TEST_F(RealProgramsTest, HomeNamesGoThroughF1AndComeBackThroughF2) {
  const std::vector<std::string> names = {"Meeting Notes 2026.txt",
                                          "r\xC3\xA9sum\xC3\xA9.pdf",
                                          "README.TXT",
                                          "readme.txt",
                                          "Readme.txt",
                                          "affs_hardblocks.h",
                                          "a name well beyond eight and three, with blanks.text",
                                          ".bashrc",
                                          ".config.ini",
                                          "\xE6\x97\xA5\xE6\x9C\xAC.txt",
                                          "MixedCase.Md"};
  for (const std::string& name : names) AddFile("left", name, "the file " + name);
  std::string sorted;
  std::vector<std::string> inOrder = names;
  std::sort(inOrder.begin(), inOrder.end());
  for (const std::string& name : inOrder) sorted += name + "\n";
  Start();
  Settings.IncludeHidden = 1;  // the dot-files are hidden files to DOS
  Key(ScanV, 0, ShiftCtrl);    // read the left window again
  MainLoopTurn();
  TagFirst(static_cast<int>(names.size()));
  ASSERT_EQ(TaggedFileCount, names.size());
  Command(ScanF1, "WORK\ra");
  const fs::path zip = root_ / "right" / "WORK.ZIP";
  ASSERT_TRUE(fs::exists(zip));
  EXPECT_EQ(Output("LC_ALL=C.UTF-8 unzip -Z1 '" + zip.string() + "' | LC_ALL=C sort"), sorted);
  if (HaveProgram("bsdtar")) {
    EXPECT_EQ(Output("LC_ALL=C.UTF-8 bsdtar -tf '" + zip.string() + "' | LC_ALL=C sort"), sorted);
  }

  // The archive alone on the left, the right window empty: F2 on it.
  for (const std::string& name : names) fs::remove(root_ / "left" / name);
  fs::rename(zip, root_ / "left" / "WORK.ZIP");
  Start();
  Command(ScanF2, "x");
  for (const std::string& name : inOrder) EXPECT_EQ(ReadAll(root_ / "right" / name), "the file " + name) << name;
  EXPECT_EQ(Output("cd '" + (root_ / "right").string() + "' && ls -A | LC_ALL=C sort"), sorted);
  // Members tagged in the viewer go by the names it read: of the three readme files only the one.
  for (const std::string& name : names) fs::remove(root_ / "right" / name);
  const int count = ReadArchiveDirectory("C:\\LEFT\\WORK.ZIP");
  ASSERT_EQ(count, static_cast<int>(names.size()));
  for (int k = 1; k <= count; ++k)
    MemberTable.Tags[k - 1] = MemberName(k) == "readme.txt" || MemberName(k) == "Meeting Notes 2026.txt";
  ArchiveRun.TaggedCount = 2;
  ArchiveRun.MemberCount = static_cast<std::uint16_t>(count);
  CheckedArchive = "C:\\LEFT\\WORK.ZIP";
  Command(ScanF2, "x");
  EXPECT_EQ(Output("cd '" + (root_ / "right").string() + "' && ls -A | LC_ALL=C sort"),
            "Meeting Notes 2026.txt\nreadme.txt\n");
}

TEST_F(RealProgramsTest, ExtractTaggedArchivesAndTaggedMembersIntoTheRightWindow) {
  AddFile("left", "A.TXT", "alpha");
  AddFile("left", "B.TXT", "beta");
  InfoZip("SRC.ZIP", "A.TXT B.TXT");
  fs::remove(root_ / "left" / "A.TXT");
  fs::remove(root_ / "left" / "B.TXT");
  Start();
  // The cursor archive alone, every member.
  Command(ScanF2, "x");
  EXPECT_EQ(ReadAll(root_ / "right" / "A.TXT"), "alpha");
  EXPECT_EQ(ReadAll(root_ / "right" / "B.TXT"), "beta");
  fs::remove(root_ / "right" / "A.TXT");
  fs::remove(root_ / "right" / "B.TXT");
  // One member tagged in the viewer: only that one, through the response file.
  ASSERT_EQ(ReadArchiveDirectory("C:\\LEFT\\SRC.ZIP"), 2);
  MemberTable.Tags[1] = 1;
  ArchiveRun.TaggedCount = 1;
  ArchiveRun.MemberCount = 2;
  CheckedArchive = "C:\\LEFT\\SRC.ZIP";
  Command(ScanF2, "x");
  EXPECT_FALSE(fs::exists(root_ / "right" / "A.TXT"));
  EXPECT_EQ(ReadAll(root_ / "right" / "B.TXT"), "beta");
  EXPECT_FALSE(fs::exists(root_ / "left" / ResponseFileName));
}

// The right window's rows 1 to 15 from its tag column on.
std::vector<std::string> RightRows() {
  std::vector<std::string> rows;
  for (int row = 4; row <= 18; ++row) rows.push_back(ScreenRowText(row).substr(42, 36));
  return rows;
}

// Ctrl-F1 reads the right window again after the update: its first page with each entry once,
// the focus-lost marker on entry 1 where its cursor now stands. The left window's tags go
// unless "Keep file tags" is on, so that a newer-file check afterwards tags only what it found.
TEST_F(ArchiveCommandsTest, UpdateOfTheRightArchivesRedrawsThatWindowAndTheTagsFollowKeepTags) {
  const char block = static_cast<char>(0xDB);
  const struct {
    bool KeepTags;
    int TaggedAfterUpdate, TaggedAfterCheck;
  } cases[] = {{false, 0, 1}, {true, 1, 2}};
  AddFile("left", "ONE.TXT");
  AddFile("left", "TWO.TXT");  // newer than its member in A.ZIP
  AddFile("right", "A.ZIP", ZipBytes({{.Name = "TWO.TXT", .Data = "2", .Date = PackedDate(1990, 1, 1)}}));
  const char* const rightNames[] = {"A        ZIP", "B        TXT", "C        TXT", "D        TXT", "E        TXT"};
  for (const char* name : {"B.TXT", "C.TXT", "D.TXT", "E.TXT"}) AddFile("right", name);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.KeepTags ? "keeping tags" : "not keeping tags");
    Start();
    Settings.KeepTags = c.KeepTags;
    for (std::uint8_t scan : {ScanTab, ScanDown, ScanDown, ScanDown, ScanTab}) Command(scan);  // right cursor on D
    TagFirst(1);  // ONE.TXT; the cursor on row 2
    Command(ScanCtrlF1);
    ASSERT_FALSE(RightWindowActive);
    EXPECT_EQ(TaggedFileCount, c.TaggedAfterUpdate);
    std::vector<std::string> rows = RightRows();
    for (int row = 0; row < 5; ++row) {
      SCOPED_TRACE(rows[row]);
      EXPECT_NE(rows[row].find(rightNames[row]), std::string::npos);
      EXPECT_EQ(rows[row][0] == block, row == 0);
    }
    Command(ScanTab);
    ASSERT_TRUE(RightWindowActive);
    EXPECT_EQ(CursorIndex, 1);
    rows = RightRows();
    for (int row = 0; row < 15; ++row) EXPECT_NE(rows[row][0], block) << "row " << row + 1;
    Key(ScanA, 'a');
    MainLoopTurn();
    ASSERT_FALSE(RightWindowActive);
    EXPECT_EQ(TaggedFileCount, c.TaggedAfterCheck);
    EXPECT_EQ(TagFlags[LeftPosition("TWO.TXT") - 1], 1);
    EXPECT_EQ(TagFlags[LeftPosition("ONE.TXT") - 1], c.KeepTags ? 1 : 0);
  }
}

TEST_F(ArchiveCommandsTest, AltXInADriverMenuEndsTheProgram) {
  AddFile("left", "ONE.TXT");
  EXPECT_EXIT(
      {
        Start();
        TagFirst(1);
        Key(ScanF1);
        Type("WORK\r");
        Key(ScanX, 0, ShiftAlt);
        MainLoopTurn();
        std::exit(3);  // not reached when Alt-X ended the program
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace driver_test
