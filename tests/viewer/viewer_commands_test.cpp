// Enter in the viewer: the member command of the active archive system, run through a
// recording command processor; and opening archives from the windows, with the hand-off of
// tagged members to the UnArchive command.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "app/main_loop.h"
#include "app/startup.h"
#include "archive/member_table.h"
#include "viewer/viewer_members.h"
#include "archivers/response_file.h"
#include "platform/run_program.h"
#include "panels/panel_commands.h"
#include "core/archive_run.h"
#include "platform/ems.h"
#include "platform/host/dos_drives.h"
#include "viewer_fixture.h"
#include "../common/read_all.h"

namespace viewer_test {
namespace {

const std::uint16_t Enter = Key(ScanEnter, 13), Down = ScanDown << 8, Space = Key(ScanSpace, ' ');

class ViewerCommandTest : public ViewerFixture {
 protected:
  void SetUp() override {
    ViewerFixture::SetUp();
    record_ = Root / "record.txt";
    fs::path comspec(RECORDING_COMSPEC);
    setenv("KSTR_RECORD", record_.c_str(), 1);
    setenv("COMSPEC", comspec.c_str(), 1);
    ASSERT_TRUE(DosInitHostWith("C=" + Root.string() + ";D=" + comspec.parent_path().string(), "C:\\", 'C'));
    ResponseFile = "C:\\KSTRRESP.$!$";
  }
  void TearDown() override {
    ResponseFile = "";
    unsetenv("KSTR_RECORD");
    ViewerFixture::TearDown();
  }
  std::string Record() const { return kstr_test::ReadAll(record_); }
  fs::path record_;
};

// ArchiveSystem: 0 PKPAK, 1 PKZIP, 2 PAK, 3 ARCA, 4 ARC, 5 none chosen.
TEST_F(ViewerCommandTest, EachSystemHasItsMemberCommand) {
  fs::create_directory(Root / "ARCS");
  WriteArc("ARCS/OLD.ARC", {"README.DOC"});
  ASSERT_EQ(ReadArchiveDirectory("C:\\ARCS\\OLD.ARC"), 1);
  const struct {
    std::uint8_t System;
    const char* Command;
  } cases[] = {
      {4, "ARC P C:\\ARCS\\OLD.ARC README.DOC"},      {0, "PKUNPAK -C C:\\ARCS\\OLD.ARC README.DOC"},
      {2, "PAK P C:\\ARCS\\OLD.ARC README.DOC"},      {3, "ARCE C:\\ARCS\\OLD.ARC README.DOC /P "},
      {1, "PKUNZIP -C C:\\ARCS\\OLD.ARC README.DOC"}, {5, ""},
  };
  for (const auto& c : cases) {
    // The path is made full: drive and directory of a relative path are filled in.
    EXPECT_EQ(MemberViewCommand(c.System, "ARCS\\OLD.ARC", 1), c.Command) << int(c.System);
  }
}

// The member is written out first; LIST pages the file after the archiver succeeded.
TEST_F(ViewerCommandTest, EnterWritesTheCurrentMemberOutThenListsItAndRestoresTheScreen) {
  std::string path = WriteZip("PACK.ZIP", {"DOCS/README.TXT", "B.TXT"});
  Settings.ArchiveSystem = 1;
  Cells beforeEnter, afterEnter;
  QueueKey(Enter);
  Stages().push_back([&] {
    afterEnter = Snapshot();
    QueueKey(Down);
  });
  Stages().push_back([&] {
    beforeEnter = Snapshot();
    QueueKey(Enter);
  });
  Stages().push_back([&] {
    afterEnter = Snapshot();
    Settings.ArchiveSystem = 4;  // a ZIP while ARC is active: PKUNZIP shows it all the same
    QueueKey(Enter);
  });
  View(path, {});
  const std::string list = "1|/C LIST.COM /S < C:\\KSTRVIEW.$!$\n";
  EXPECT_EQ(Record(), "1|/C PKUNZIP -C C:\\PACK.ZIP B.TXT > C:\\KSTRVIEW.$!$\n" + list +
                          "1|/C PKUNZIP -C C:\\PACK.ZIP DOCS/README.TXT > C:\\KSTRVIEW.$!$\n" + list +
                          "1|/C PKUNZIP -C C:\\PACK.ZIP DOCS/README.TXT > C:\\KSTRVIEW.$!$\n" + list);
  ASSERT_FALSE(beforeEnter.empty());
  EXPECT_TRUE(std::equal(beforeEnter.begin(), beforeEnter.end(), afterEnter.begin(),
                         [](ScreenCell a, ScreenCell b) { return a.Char == b.Char && a.Attr == b.Attr; }));
  EXPECT_EQ(BarOf(afterEnter).Member, 2);
}

// A member name is the archive's text: one that would pipe or redirect the command
// processor's line is never put on it.
TEST_F(ViewerCommandTest, ANameThatWouldRedirectTheCommandIsNotRun) {
  std::string path =
      WriteZip("EVIL.ZIP", {"A|DEL.TXT", "B>C:\\KEEP.TXT", "C<IN.TXT", std::string("D\rX.TXT"), "OK.TXT"});
  Settings.ArchiveSystem = 1;
  View(path, {Enter, Down, Enter, Down, Enter, Down, Enter, Down, Enter});
  EXPECT_EQ(Record(), "1|/C PKUNZIP -C C:\\EVIL.ZIP OK.TXT > C:\\KSTRVIEW.$!$\n1|/C LIST.COM /S < C:\\KSTRVIEW.$!$\n");
  EXPECT_FALSE(fs::exists(Root / "KEEP.TXT"));
}

// A blank would split the name, a leading "-" would make it a switch, a long path would make the
// line too long for DOS: such names reach the archiver through the response file, which is
// gone afterwards.
TEST_F(ViewerCommandTest, NamesTheCommandLineCannotCarryGoThroughTheResponseFile) {
  const std::string deep = "DIR/" + std::string(73, 'q') + "/LONGPATH.TXT";
  std::string path = WriteZip("NAMES.ZIP", {"MY FILE.TXT", "-X.TXT", deep});
  Settings.ArchiveSystem = 1;
  View(path, {Enter, Down, Enter, Down, Enter});
  const std::string viaList =
      "1|/C PKUNZIP -C C:\\NAMES.ZIP @C:\\KSTRRESP.$!$ > C:\\KSTRVIEW.$!$\n"
      "1|/C LIST.COM /S < C:\\KSTRVIEW.$!$\n";
  EXPECT_EQ(Record(), viaList + viaList + viaList);
  EXPECT_FALSE(fs::exists(Root / "KSTRRESP.$!$"));
  EXPECT_FALSE(fs::exists(Root / "KSTRVIEW.$!$"));
}

// Showing needs no active system: the archive's own kind shows its members.
TEST_F(ViewerCommandTest, WithoutAnArchiveSystemTheArchiveKindShowsTheMember) {
  Settings.ArchiveSystem = 5;
  View(WriteZip("NONE.ZIP", {"A.TXT"}), {Enter});
  EXPECT_EQ(Record(), "1|/C PKUNZIP -C C:\\NONE.ZIP A.TXT > C:\\KSTRVIEW.$!$\n1|/C LIST.COM /S < C:\\KSTRVIEW.$!$\n");
}

// What the UnArchive command saw when the viewer handed its tags over.
struct HandOff {
  int Calls = 0;
  std::string Archive;
  std::uint16_t Tagged = 0, Members = 0;
  std::uint8_t FirstTag = 0;
};
HandOff Seen;

LoopNext RecordUnArchive() {
  ++Seen.Calls;
  Seen.Archive = CheckedArchive.Str();
  Seen.Tagged = ArchiveRun.TaggedCount;
  Seen.Members = ArchiveRun.MemberCount;
  Seen.FirstTag = MemberTable.Tags[0];
  return LoopNext::Redraw;
}

TEST_F(ViewerCommandTest, OpeningFromAWindowTagsOnlyWhatTheSystemCanExtract) {
  WriteZip("A.ZIP", {"ONE", "TWO"});
  WriteArc("A.ARC", {"ONE", "TWO"});
  WriteArc("A.PAK", {"ONE", "TWO"});
  const struct {
    const char* Path;
    std::uint8_t System;
    bool RightWindow;
    bool Tags;
  } cases[] = {
      {"C:\\A.ZIP", 1, false, true},  {"C:\\A.ZIP", 4, false, false}, {"C:\\A.ZIP", 2, false, false},
      {"C:\\A.ARC", 4, false, true},  {"C:\\A.ARC", 0, false, true},  {"C:\\A.ARC", 2, false, true},
      {"C:\\A.ARC", 1, false, false}, {"C:\\A.PAK", 2, false, true},  {"C:\\A.PAK", 4, false, false},
      {"C:\\A.PAK", 1, false, false}, {"C:\\A.ZIP", 1, true, false},  {"C:\\A.ARC", 4, true, false},
  };
  LoopHooks.UnArchive = RecordUnArchive;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Path << " system " << int(c.System) << (c.RightWindow ? " right" : ""));
    Settings.ArchiveSystem = c.System;
    RightWindowActive = c.RightWindow;
    Seen = {};
    QueueKey(Space);
    OpenArchiveFromWindow(c.Path);
    EXPECT_EQ(Seen.Calls, c.Tags ? 1 : 0);
    if (c.Tags) {
      // The drivers find the tags in place while UnArchive runs.
      EXPECT_EQ(Seen.Tagged, 1);
      EXPECT_EQ(Seen.Members, 2);
      EXPECT_EQ(Seen.FirstTag, 1);
      EXPECT_EQ(Seen.Archive, c.Path);
    }
    EXPECT_EQ(ArchiveRun.TaggedCount, 0);
  }
  LoopHooks.UnArchive = nullptr;
}

TEST_F(ViewerCommandTest, TheWindowsReachTheViewerThroughTheOpenArchiveHook) {
  WriteZip("HOOK.ZIP", {"ONE", "TWO"});
  InstallViewerHooks();
  Settings.ArchiveSystem = 1;
  FileEntry entry{};
  std::memcpy(entry.Name, "HOOK", 4);
  std::memcpy(entry.Ext, "ZIP", 3);
  Settings.LeftPathSpec = "C:\\*.*";
  ASSERT_TRUE(IsArchiveEntry(entry));
  ArchiveRun.MemberCount = 0;
  OpenEntry(entry, EntryCommand::Enter);
  EXPECT_EQ(ArchiveRun.MemberCount, 2);
  SetOpenArchiveHook(nullptr);
}

}  // namespace
}  // namespace viewer_test

namespace viewer_test {
namespace {

// The real start-up and main loop: Enter on an archive in the left window opens the viewer
// through the windows' hook, and Esc gives the windows back as they were.
class ViewerFromMainLoopTest : public ViewerFixture {
 protected:
  void SetUp() override {
    ViewerFixture::SetUp();
    fs::create_directory(Root / "LEFT");
    fs::create_directory(Root / "RIGHT");
    std::ofstream(Root / "KSTR.EXE") << "program";
  }
  void Start() {
    Settings.ArchiveSystem = 1;
    Settings.LeftStartPath = "C:\\LEFT";
    Settings.RightStartPath = "C:\\RIGHT";
    EmsConfigure(false, 0);
    std::uint16_t count = StartProgram({});
    MainLoopStart(0, count);
    MainLoopTurn();
  }
};

TEST_F(ViewerFromMainLoopTest, EnterOnAnArchiveOpensTheViewerAndEscRestoresTheWindows) {
  WriteZip("LEFT/PACK.ZIP", {"ONE.TXT", "TWO.TXT"});
  InstallViewerHooks();
  Start();
  ASSERT_EQ(ActiveCount, 1);
  Cells before = Snapshot(), during;
  Stages().push_back([&during] { during = Snapshot(); });
  QueueKey(Enter);
  MainLoopTurn();
  EXPECT_EQ(BarOf(during).Member, 1);
  EXPECT_EQ(MemberOnRow(during, 2), 2);
  EXPECT_EQ(InsideText(during, 2, 7, 7), "TWO.TXT");
  EXPECT_TRUE(std::equal(before.begin(), before.end(), Snapshot().begin(),
                         [](ScreenCell a, ScreenCell b) { return a.Char == b.Char && a.Attr == b.Attr; }));
  EXPECT_EQ(OpenWindowCount(), 2);  // the two directory windows
  EXPECT_EQ(ArchiveRun.MemberCount, 2);
  SetOpenArchiveHook(nullptr);
}

// Viewing an archive further down the list leaves the window on that page and entry.
TEST_F(ViewerFromMainLoopTest, EscFromTheViewerKeepsTheWindowOnTheArchivesPage) {
  for (int i = 1; i <= 20; ++i) std::ofstream(Root / "LEFT" / ("F" + std::to_string(i) + ".TXT")) << i;
  WriteZip("LEFT/PACK.ZIP", {"ONE.TXT"});
  InstallViewerHooks();
  Start();
  QueueKey(ScanEnd << 8);
  MainLoopTurn();
  ASSERT_EQ(ActiveCount, 21);
  const std::uint16_t at = CursorIndex;
  ASSERT_GT(at, 15);
  ASSERT_TRUE(IsArchiveEntry(ActiveList[at - 1]));
  Cells before = Snapshot();
  QueueKey(Enter);
  MainLoopTurn();
  EXPECT_EQ(ArchiveRun.MemberCount, 1);
  EXPECT_EQ(CursorIndex, at);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), Snapshot().begin(),
                         [](ScreenCell a, ScreenCell b) { return a.Char == b.Char && a.Attr == b.Attr; }));
  SetOpenArchiveHook(nullptr);
}

}  // namespace
}  // namespace viewer_test
