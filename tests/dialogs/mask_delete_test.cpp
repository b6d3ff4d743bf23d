// The mask dialog and the delete-tagged dialog, directly and through the main loop's keys.
#include <sys/stat.h>

#include <string>

#include "dialog_fixture.h"
#include "panels/panel_commands.h"

namespace {

class MaskDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    File("left/A.PAS");
    File("left/B.BAT");
    File("left/C.TXT");
  }
  static std::string LeftMask(int slot) { return Settings.LeftMaskList[slot - 1].Mask.Str(); }
  // Down to a slot from slot 1, then Enter and a new mask.
  static void EditSlot(int slot, const std::string& mask) {
    for (int i = 1; i < slot; ++i) QueueKey(DownKey);
    QueueKey(EnterKey);
    Type(mask);
    QueueKey(EscKey);
  }
};

TEST_F(MaskDialogTest, RefusedMasksSoundTheAlarmAndKeepTheSlot) {
  Start();
  // An edit left with Esc rings only the chime: the bells an edit costs without the alarm.
  int bells = HeadlessBellCount();
  QueueKey(EnterKey);
  QueueKey(EscKey);
  QueueKey(EscKey);
  PString<12> result;
  EXPECT_FALSE(MaskDialog(result));
  const int chimeBells = HeadlessBellCount() - bells;
  struct Case {
    int Slot;
    const char* Mask;
  };
  // "*.*" belongs to slot 1, even while slot 1 holds another mask; "*.TXT" stands in slot 4
  // already.
  Settings.LeftMaskList[0].Mask = "*.PRG";
  // Nor is a mask that is no 8.3 pattern taken.
  for (const Case& c : {Case{3, "*.*"}, Case{2, "*.txt"}, Case{2, "*.DOCXLONGNA"}, Case{5, "A.B.C"},
                        Case{6, "NINECHARS.*"}, Case{3, "A B.*"}}) {
    SCOPED_TRACE(c.Mask);
    const std::string before = LeftMask(c.Slot);
    bells = HeadlessBellCount();
    EditSlot(c.Slot, c.Mask);
    EXPECT_FALSE(MaskDialog(result));
    EXPECT_EQ(LeftMask(c.Slot), before);
    EXPECT_GT(HeadlessBellCount() - bells, chimeBells);
  }
}

TEST_F(MaskDialogTest, NewMaskAndFlagsReplaceTheListOnEsc) {
  Start();
  Settings.LeftMaskList[0].Enabled = 0;  // any slot's flag may go off, slot 1's too
  // Space on slot 1 turns it back on and moves to 2; "+" turns 2 on; slot 3 gets a new mask;
  // Up from slot 1 wraps to slot 6.
  QueueKeys(" +");
  QueueKey(EnterKey);
  Type("*.doc");
  QueueKey(UpKey);
  QueueKey(UpKey);
  QueueKey(UpKey);
  QueueKeys(" ");  // slot 6 on, and on to slot 1
  Then([] { QueueKey(EscKey); });
  PString<12> result;
  EXPECT_TRUE(MaskDialog(result));
  EXPECT_EQ(result.View(), "*.*");
  EXPECT_EQ(LeftMask(3), "*.DOC");
  const int enabled[MaskSlotCount] = {1, 1, 0, 0, 0, 1};
  for (int i = 0; i < MaskSlotCount; ++i) EXPECT_EQ(Settings.LeftMaskList[i].Enabled, enabled[i]) << i;
  EXPECT_TRUE(RereadPending);
  EXPECT_EQ(Settings.LeftPathSpec.View(), "C:\\LEFT\\*.*");
  // While it waited: the bar on slot 1, the marks of the enabled slots (the window's top is row 7).
  ASSERT_FALSE(Shots.empty());
  const ScreenShot& shot = Shots.back();
  EXPECT_EQ(shot[8 - 1].substr(8, 1), "\x04");
  EXPECT_EQ(shot[9 - 1].substr(8, 1), "\x04");
  EXPECT_EQ(shot[10 - 1].substr(8, 8), "  *.DOC ");
  // The bar: 13 columns in 4Fh on a colour screen, the text colour behind it.
  EXPECT_EQ(ShotAttrs.back()[8 - 1].substr(10, 14), std::string(13, '\x4F') + '\x1F');
}

TEST_F(MaskDialogTest, EscAloneChangesNothingButTheWindowIsReadAgain) {
  Start();
  const std::string before =
      std::string(reinterpret_cast<const char*>(Settings.LeftMaskList), sizeof Settings.LeftMaskList);
  QueueKey(EscKey);
  PString<12> result;
  EXPECT_FALSE(MaskDialog(result));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Settings.LeftMaskList), sizeof Settings.LeftMaskList), before);
  EXPECT_TRUE(RereadPending);
}

TEST_F(MaskDialogTest, CtrlMInTheLeftWindowReadsItUnderTheNewMasks) {
  Start();
  ASSERT_EQ(LeftPanel.Count, 3);
  // On slot 1: "*.PAS" is refused (slots 2 and 6 hold it), then "C.TXT" is taken.
  QueueKey(MakeKeyCode(ScanM, 13), ShiftCtrl);
  QueueKey(EnterKey);
  Type("*.pas");
  QueueKey(EnterKey);
  Type("c.txt");
  QueueKey(EscKey);
  MainLoopTurn();
  EXPECT_EQ(LeftMask(1), "C.TXT");
  EXPECT_EQ(Settings.LeftMask.View(), "C.TXT");
  EXPECT_EQ(Settings.LeftPathSpec.View(), "C:\\LEFT\\C.TXT");
  EXPECT_EQ(LeftPanel.Count, 1);
  ASSERT_GE(LeftPanel.Count, 1);
  EXPECT_EQ(EntryFileName(LeftPanel.Files[0]), "C.TXT");
  MainLoopTurn();  // the pending re-read finds the same
  EXPECT_FALSE(RereadPending);
  EXPECT_EQ(LeftPanel.Count, 1);
  EXPECT_NE(ScreenRowText(4).find("C        TXT"), std::string::npos) << ScreenRowText(4);
}

// Where the terminal sends Ctrl-M as the byte of Enter, Alt-M is the masks key.
TEST_F(MaskDialogTest, AltMOpensTheMasksAsCtrlMDoes) {
  Start();
  ASSERT_EQ(LeftPanel.Count, 3);
  QueueKey(MakeKeyCode(ScanM, 0), ShiftAlt);
  QueueKey(EnterKey);
  Type("c.txt");
  QueueKey(EscKey);
  MainLoopTurn();
  EXPECT_EQ(LeftMask(1), "C.TXT");
  EXPECT_EQ(LeftPanel.Count, 1);
}

class DeleteTaggedTest : public DialogTest {};

TEST_F(DeleteTaggedTest, VanishedAndReadOnlyFilesAreSkippedAndCounted) {
  File("left/GONE.TXT");
  File("left/KEEP.TXT");
  File("left/LOCKED.TXT");
  File("left/NOEXT");
  File("left/UNTAGGED.TXT");
  Start();
  ASSERT_EQ(LeftPanel.Count, 5);
  for (std::uint16_t n = 1; n <= LeftPanel.Count; ++n)
    if (EntryFileName(LeftPanel.Files[n - 1]) != "UNTAGGED.TXT") TagFlags[n - 1] = 1;
  fs::remove(c_ / "left" / "GONE.TXT");
  // Read-only to DOS: no write permission at all.
  chmod((c_ / "left" / "LOCKED.TXT").c_str(), 0444);
  Then([] { QueueKey(EnterKey); });  // the final message
  QueueKey(EnterKey);                // Y, the default
  DeleteTaggedDialog(LeftPanel.Count, 4);
  ASSERT_FALSE(Shots.empty());
  EXPECT_EQ(ShotRowWith(Shots[0], "Delete 4 files in C:\\LEFT"), 6 + 2);
  EXPECT_FALSE(fs::exists(c_ / "left" / "KEEP.TXT"));
  EXPECT_FALSE(fs::exists(c_ / "left" / "NOEXT"));
  EXPECT_TRUE(fs::exists(c_ / "left" / "UNTAGGED.TXT"));
  EXPECT_TRUE(fs::exists(c_ / "left" / "LOCKED.TXT"));
  EXPECT_EQ(ShotRowWith(Shots[0], "4 tagged, 2 deleted."), 6 + 6);
  EXPECT_EQ(ShotRowWith(Shots[0], "Any key continues..."), 6 + 8);
  EXPECT_EQ(ErrorBoxes, 0);
}

// Names that differ only in case: FILE.TXT keeps its plain name, File.txt and file.txt get
// FILE~1.TXT and FILE~2.TXT. Once FILE.TXT is gone the aliases move up, so the tagged File.txt
// must be deleted as the file it was, not as whatever holds FILE~1.TXT by then.
TEST_F(DeleteTaggedTest, TheTaggedFilesGoNotTheOnesTheirAliasesPassTo) {
  File("left/FILE.TXT", "plain");
  File("left/File.txt", "tagged");
  File("left/file.txt", "untagged");
  Start();
  ASSERT_EQ(LeftPanel.Count, 3);
  for (std::uint16_t n = 1; n <= LeftPanel.Count; ++n) {
    const std::string name = EntryFileName(LeftPanel.Files[n - 1]);
    if (name == "FILE.TXT" || name == "FILE~1.TXT") TagFlags[n - 1] = 1;
  }
  Then([] { QueueKey(EnterKey); });
  QueueKey(EnterKey);
  DeleteTaggedDialog(LeftPanel.Count, 2);
  EXPECT_FALSE(fs::exists(c_ / "left" / "FILE.TXT"));
  EXPECT_FALSE(fs::exists(c_ / "left" / "File.txt"));
  EXPECT_TRUE(fs::exists(c_ / "left" / "file.txt"));
  ASSERT_FALSE(Shots.empty());
  EXPECT_GT(ShotRowWith(Shots[0], "2 tagged, 2 deleted."), 0);
}

TEST_F(DeleteTaggedTest, NoOrEscDeletesNothing) {
  File("left/ONE.TXT");
  Start();
  TagFlags[0] = 1;
  for (std::uint16_t key : {MakeKeyCode(ScanN, 'n'), EscKey}) {
    QueueKey(key);
    DeleteTaggedDialog(LeftPanel.Count, 1);
    EXPECT_TRUE(fs::exists(c_ / "left" / "ONE.TXT"));
  }
}

TEST_F(DeleteTaggedTest, AltDDeletesAndBothWindowsOfOneDirectoryAreReadAgain) {
  File("left/ONE.TXT");
  File("left/TWO.TXT");
  leftStart_ = "C:\\LEFT";
  Start();
  Settings.RightPathSpec = "C:\\LEFT\\*.*";
  RefreshWindows(1);
  SwitchToLeft();
  ASSERT_EQ(RightPanel.Count, 2);
  QueueKeys(" ");  // tag ONE.TXT
  MainLoopTurn();
  ASSERT_EQ(TaggedFileCount, 1);
  QueueKey(MakeKeyCode(ScanD, 0), ShiftAlt);
  QueueKey(EnterKey);
  QueueKey(EnterKey);
  MainLoopTurn();
  EXPECT_FALSE(fs::exists(c_ / "left" / "ONE.TXT"));
  EXPECT_EQ(LeftPanel.Count, 1);
  EXPECT_EQ(RightPanel.Count, 1);
  EXPECT_EQ(TaggedFileCount, 0);
  EXPECT_EQ(TagFlags[0], 0);
}

}  // namespace
